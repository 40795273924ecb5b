// SPDX-License-Identifier: MIT
// Every member released in 1.0.0, pinned by its exact
// type: a change of name, parameter, result, const-ness, static-ness or virtual-ness
// stops this file compiling (and of noexcept, for the members that are not overloaded).
// The open members (CHANGELOG.md, [Unreleased]) are not pinned here;
// test_compound_comparison.cpp pins a few signatures of its own.
#include <NError_Output.h>
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>

#include <string>
#include <type_traits>

namespace {

using Norvalin::NMatrix;
using Norvalin::NObject;
using Norvalin::NVector;
using Norvalin::IO::NError_Output;

/// The member types that recur below.
using Text = std::string (NObject::*)();
using Shape = int (NMatrix::*)() const;
using Read = double (NMatrix::*)(int, int) const;
using Write = void (NMatrix::*)(int, int, double);
using InPlace = int (NMatrix::*)(const NMatrix&, const NMatrix&);
using Operator = NMatrix (NMatrix::*)(const NMatrix&);
using LeftScalar = NMatrix (*)(double, const NMatrix&);
using RightScalar = NMatrix (*)(const NMatrix&, double);
using RangeCopy = int (NVector::*)(const NVector&, int, int, int);
using WholeCopy = int (NVector::*)(const NVector&);

/// True when T is exactly Expected.
template <typename Expected, typename T>
constexpr bool exactly = std::is_same_v<Expected, T>;

// NObject: fields, constructor, destructor, the two Object_Name and ToString.
static_assert(exactly<std::string NObject::*, decltype(&NObject::object_name)>);
static_assert(exactly<std::string NObject::*, decltype(&NObject::class_name)>);
static_assert(std::is_default_constructible_v<NObject>);
static_assert(std::has_virtual_destructor_v<NObject>);
static_assert(
    exactly<void (NObject::*)(std::string),
            decltype(static_cast<void (NObject::*)(std::string)>(&NObject::Object_Name))>);
static_assert(exactly<Text, decltype(static_cast<Text>(&NObject::Object_Name))>);
static_assert(exactly<Text, decltype(&NObject::ToString)>);

// IO::NError_Output: a static writer and no instances.
static_assert(exactly<void (*)(std::string, std::string), decltype(&NError_Output::Puts)>);
static_assert(!std::is_default_constructible_v<NError_Output>);

// NMatrix: fields, in the class derived from NObject.
static_assert(std::is_base_of_v<NObject, NMatrix>);
static_assert(exactly<double * NMatrix::*, decltype(&NMatrix::data)>);
static_assert(exactly<int NMatrix::*, decltype(&NMatrix::rows)>);
static_assert(exactly<int NMatrix::*, decltype(&NMatrix::columns)>);
static_assert(exactly<bool NMatrix::*, decltype(&NMatrix::owns_data)>);

// NMatrix: storage and element access.
static_assert(std::is_default_constructible_v<NMatrix>);
static_assert(std::is_constructible_v<NMatrix, int, int, double*>);
static_assert(std::has_virtual_destructor_v<NMatrix>);
static_assert(
    exactly<void (NMatrix::*)(int, int, double*), decltype(&NMatrix::allocate_initialize)>);
static_assert(exactly<Shape, decltype(&NMatrix::Row)>);
static_assert(exactly<Shape, decltype(&NMatrix::Column)>);
static_assert(exactly<Read, decltype(&NMatrix::GetElement)>);
static_assert(exactly<Read, decltype(&NMatrix::Get)>);
static_assert(exactly<Write, decltype(&NMatrix::SetElement)>);
static_assert(exactly<Write, decltype(&NMatrix::Set)>);
static_assert(exactly<int (NMatrix::*)(double), decltype(&NMatrix::Fill)>);
static_assert(exactly<int (NMatrix::*)(int, int), decltype(&NMatrix::Reshape)>);

// NMatrix: copying and assignment (a copy by value, not a reference).
static_assert(std::is_copy_constructible_v<NMatrix>);
static_assert(exactly<int (NMatrix::*)(const NMatrix&), decltype(&NMatrix::Copy)>);
static_assert(exactly<Operator, decltype(static_cast<Operator>(&NMatrix::operator=))>);

// NMatrix: arithmetic.
static_assert(exactly<InPlace, decltype(&NMatrix::Add)>);
static_assert(exactly<InPlace, decltype(&NMatrix::Sub)>);
static_assert(exactly<InPlace, decltype(static_cast<InPlace>(&NMatrix::Multi))>);
static_assert(exactly<void (NMatrix::*)(double), decltype(&NMatrix::Scalar_Product)>);
static_assert(exactly<Operator, decltype(&NMatrix::operator+)>);
static_assert(exactly<Operator, decltype(static_cast<Operator>(&NMatrix::operator-))>);
static_assert(exactly<Operator, decltype(static_cast<Operator>(&NMatrix::operator*))>);
static_assert(exactly<LeftScalar, decltype(static_cast<LeftScalar>(&Norvalin::operator*))>);
static_assert(exactly<RightScalar, decltype(static_cast<RightScalar>(&Norvalin::operator*))>);

// NMatrix: text.
static_assert(exactly<std::string (NMatrix::*)(), decltype(&NMatrix::ToString)>);
static_assert(exactly<void (NMatrix::*)(int, bool),
                      decltype(static_cast<void (NMatrix::*)(int, bool)>(&NMatrix::Print))>);
static_assert(
    exactly<void (NMatrix::*)(), decltype(static_cast<void (NMatrix::*)()>(&NMatrix::Print))>);

// NVector: construction, norm, products and the two copies.
static_assert(std::is_base_of_v<NMatrix, NVector>);
static_assert(std::is_default_constructible_v<NVector>);
static_assert(std::is_constructible_v<NVector, int, int, double*>);
static_assert(std::is_copy_constructible_v<NVector>);
static_assert(std::has_virtual_destructor_v<NVector>);
static_assert(exactly<double (NVector::*)(), decltype(&NVector::Norm)>);
static_assert(exactly<void (NVector::*)(NVector&, NVector&), decltype(&NVector::Cross_Product)>);
static_assert(exactly<double (*)(NVector&, NVector&), decltype(&NVector::Dot_Product)>);
static_assert(exactly<RangeCopy, decltype(static_cast<RangeCopy>(&NVector::Copy))>);
static_assert(exactly<WholeCopy, decltype(static_cast<WholeCopy>(&NVector::Copy))>);

/// Compiles only while every released virtual operation is virtual with exactly this
/// signature (override refuses anything else). Never instantiated.
class EveryReleasedVirtual final : public NVector {
  public:
    void Object_Name(std::string) override {}
    std::string Object_Name() override { return std::string(); }
    std::string ToString() override { return std::string(); }
    int Copy(const NMatrix&) override { return 0; }
    int Fill(double) override { return 0; }
    int Reshape(int, int) override { return 0; }
    int Copy(const NVector&, int, int, int) override { return 0; }
    int Copy(const NVector&) override { return 0; }
};
static_assert(std::is_polymorphic_v<EveryReleasedVirtual>);

}  // namespace
