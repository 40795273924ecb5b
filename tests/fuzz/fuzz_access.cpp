// SPDX-License-Identifier: MIT
// Element access, names and descriptions, printing and streaming, vector operations.
#include "fuzz.h"

#include <cstring>
#include <sstream>

namespace norvalin_fuzz {

// Writes one element through one of three access forms and reads it back through the matching one.
// A matrix without elements returns before any input is read, so the following operation starts at
// the same byte.
void Session::element(NMatrix& m) {
    if (m.data == nullptr || m.rows <= 0 || m.columns <= 0) {
        return;
    }
    check(m.Row() == m.rows && m.Column() == m.columns, "Row and Column");
    // The remainder is taken unsigned, so the index is never negative. The word 0xFFFFFFFF with 3
    // rows gives 0, where a signed -1 % 3 would give -1.
    const int i = static_cast<int>(in_.word() % static_cast<std::uint32_t>(m.rows));
    const int j = static_cast<int>(in_.word() % static_cast<std::uint32_t>(m.columns));
    const double x = in_.real();
    const int form = in_.byte() % 3;  // Set/Get, SetElement/GetElement, operator()
    // The expectation must be taken before the write, since the snapshot has to hold the old
    // elements.
    const std::vector<double> expected =
        modelled(Snapshot(m), [&](model::Matrix& t) { model::set(t, i, j, x); });
    double y;
    if (form == 0) {
        m.Set(i, j, x);
        y = m.Get(i, j);
    } else if (form == 1) {
        m.SetElement(i, j, x);
        y = m.GetElement(i, j);
    } else {
        m(i, j) = x;
        // The cast selects the const overload of operator(), so this form covers both overloads:
        // the other one did the write.
        y = static_cast<const NMatrix&>(m)(i, j);
    }
    // Bytes are compared because a NaN never equals itself and -0.0 == 0.0 would hide a lost sign.
    check(std::memcmp(&x, &y, sizeof x) == 0, "Get reads what Set wrote");
    check_elements(m, expected, "Set writes one element, row-major");
}

// Sets a name of 0 to 3 letters, the empty one included, through the base class reference, then
// reads it back both by the getter and from the field of the matrix.
void Session::names(NMatrix& m) {
    const std::string name(in_.byte() % 4, 'n');
    Norvalin::NObject& object = m;
    const std::string err = captured([&] { object.Object_Name(name); });
    check(err.empty() && object.Object_Name() == name && m.object_name == name,
          "Object_Name sets the name");
    // The snapshot is taken after the renaming, so the modelled description already carries the
    // new name.
    check(m.ToString() == modelled_description(Snapshot(m)), "ToString");
    if (in_.byte() & 1) {  // the writer of reports on its own
        const std::string message(in_.byte() % 3, 'x');
        const std::string text =
            captured([&] { Norvalin::IO::NError_Output::Puts(m.class_name, message); });
        check(text == model::report(m.class_name, message), "NError_Output::Puts");
    }
}

// Both parameters are read before the size limit can return, so a skipped print uses up the same
// input as one that runs. Print() without arguments ignores per_line.
void Session::print(NMatrix& m) {
    const int per_line = in_.integer();
    const int form = in_.byte() % 3;  // Print(), Print(n, false), Print(n, true)
    // Rows are limited on their own as well, because a matrix of a million rows and no columns has
    // a count of 0 and would pass the first test.
    if (count_of(m) > kMaxPrinted || static_cast<long long>(m.rows) > kMaxPrinted) {
        return;
    }
    const Snapshot before(m);
    // The flags are predicted before the call. Print(n, true) leaves scientific set on std::cout,
    // so later prints start with it, and this expectation builds on whatever flags are current.
    const std::ios_base::fmtflags flags =
        std::cout.flags() | (form == 2 ? std::ios_base::scientific : std::ios_base::fmtflags());
    std::string err;
    // The captures are nested so that one call yields both texts: standard error goes to err,
    // standard output to out.
    const std::string out = norvalin_test::captured(std::cout, [&] {
        err = captured([&] {
            if (form == 0) {
                m.Print();
            } else {
                m.Print(per_line, form == 2);
            }
        });
    });
    check(err.empty(), "Print reports nothing");
    check(std::cout.flags() == flags, "Print sets only the scientific flag");
    check(before.same_as(m), "Print changes nothing");
    // The argumentless form is modelled as -1 elements per line.
    check(out == modelled_print(before, form == 0 ? -1 : per_line, flags, std::cout.precision()),
          "Print writes the banner, the description and every element");
    // The same rows through operator<<, with the stream's format of the moment.
    std::ostringstream streamed;
    // A new string stream has default flags and precision, so both are copied from std::cout.
    streamed.flags(std::cout.flags());
    streamed.precision(std::cout.precision());
    streamed << m;
    check(streamed.str() == model::framed_rows(before.rows, before.columns, before.elements,
                                               streamed.flags(), streamed.precision()),
          "operator<< writes the framed rows");
    check(before.same_as(m), "operator<< changes nothing");
}

// Needs three slots that hold vectors and otherwise does nothing. The slots may coincide, so the
// receiver can also be an operand, and the model therefore works from snapshots taken before the
// call.
void Session::vectors(int t) {
    NVector* v = vector(t);
    NVector* a = vector(slot());
    NVector* b = vector(slot());
    if (v == nullptr || a == nullptr || b == nullptr) {
        return;
    }
    const Snapshot before(*v), sa(*a), sb(*b);
    switch (in_.byte() % 4) {
        case 0: {
            double norm = 0.0;
            const std::string err = captured([&] { norm = v->Norm(); });
            check(err.empty() && same_value(norm, model::norm(before.model())), "Norm");
            check(before.same_as(*v), "Norm writes nothing");
            return;
        }
        case 1: {
            double dot = 0.0;
            const std::string err = captured([&] { dot = NVector::Dot_Product(*a, *b); });
            // The model fills this text only when it expects a report, so comparing the strings
            // covers both the accepted and the refused case.
            std::string expected_err;
            const double expected = model::dot(sa.model(), sb.model(), expected_err);
            check(err == expected_err, "Dot_Product report");
            check(same_value(dot, expected), "Dot_Product value");
            check(before.same_as(*v) && sa.same_as(*a) && sb.same_as(*b),
                  "Dot_Product writes nothing");
            return;
        }
        case 2: {
            const std::string err = captured([&] { v->Cross_Product(*a, *b); });
            const bool refuse = model::refuses_cross(before.model(), sa.model(), sb.model());
            std::string expected_err;
            // The model's receiver is a copy of the old one. If the product is refused, the
            // expected elements are thus the old elements.
            const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
                model::cross(t, sa.model(), sb.model(), expected_err);
            });
            check(err == expected_err, "Cross_Product report");
            refusal(refuse, err, before, *v);
            check_elements(*v, expected, "Cross_Product values");
            return;
        }
        default: {
            // The three numbers are used unreduced, so negative, reversed and far too large ranges
            // reach Copy. The model decides which of them are refused.
            const int start = in_.integer(), end = in_.integer(), pos = in_.integer();
            int status = 0;
            const std::string err = captured([&] { status = v->Copy(*a, start, end, pos); });
            int expected_status = 1;
            std::string expected_err;
            const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
                expected_status = model::range_copy(t, sa.model(), start, end, pos, expected_err);
            });
            // This can be read only after modelled has run, because the lambda above sets
            // expected_status.
            const bool refuse = expected_status == 1;
            check(status == expected_status, "range Copy status");
            check(err == expected_err, "range Copy report");
            refusal(refuse, err, before, *v);
            check(v->rows == before.rows && v->columns == before.columns && v->data == before.data,
                  "range Copy keeps shape and buffer");
            check_elements(*v, expected, "range Copy values");
            return;
        }
    }
}

}  // namespace norvalin_fuzz
