// SPDX-License-Identifier: MIT
// The path forms of the file readers and writers: the temporary file and its rename, the
// reports that name the path, and files exchanged with NumPy and SciPy where Python has
// them (skipped, saying so, where it does not).
#include <gtest/gtest.h>

#include <NMatrix.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "model/operations.h"
#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using norvalin_model::File_Fault;
using norvalin_test::Capture;
using norvalin_test::SameBits;
namespace model = norvalin_model;

namespace {

/// A fresh directory for one test, removed with its files afterwards; the process id in
/// its name keeps suites that run at once (native and emulated builds) apart.
class Directory {
  public:
    // The directory is removed first, in case an earlier run with the same process id left files
    // behind. The path stands in single quotes for the shell, so spaces are fine but `name` must
    // contain no single quote.
    explicit Directory(const std::string& name)
        : path_(::testing::TempDir() + "norvalin_files_" + name + "_" +
                std::to_string(static_cast<long>(getpid()))) {
        run("rm -rf '" + path_ + "' && mkdir -p '" + path_ + "'");
    }
    // Runs on an early return from a failed ASSERT too, since the tests hold the object as a
    // local.
    ~Directory() { run("rm -rf '" + path_ + "'"); }
    // A copy's destructor would delete the directory while the first object still uses it.
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    // An empty name gives the directory itself with a final slash, which the tests use as a path
    // that cannot be read or written as a file, and as the scripts' argument.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Returns the status of std::system, which is 0 when the command succeeded; other values are
    // not plain exit codes, so callers compare with 0.
    static int run(const std::string& command) { return std::system(command.c_str()); }

  private:
    std::string path_;
};

// True when the path can be opened for reading, so an unreadable file counts as absent.
bool exists(const std::string& path) {
    return std::ifstream(path).is_open();
}

// Binary mode keeps the bytes as they are. A missing file gives an empty string, the same as an
// empty file.
std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FilePaths, WriteRenamesOverTheTargetAndReadsBack) {
    const Directory dir("rename");
    const NMatrix m = NMatrix::Random(3, 2, 17, -1.0, 1.0);
    const std::vector<double> values(m.data, m.data + 6);
    const std::string path = dir.file("m.mtx");
    // The temporary stream closes at the end of the statement, so the old text is on disk before
    // the writer runs. The comparison below then shows that nothing of it remains.
    std::ofstream(path) << "old contents";
    ASSERT_EQ(m.Write_Matrix_Market(path), 0);
    // The temporary file's name is the target's plus .tmp; after a successful write it must be
    // gone.
    EXPECT_FALSE(exists(path + ".tmp"));
    EXPECT_EQ(contents(path), model::matrix_market_text(3, 2, values));
    ASSERT_EQ(m.Write_CSV(dir.file("m.csv")), 0);
    EXPECT_EQ(contents(dir.file("m.csv")), model::csv_text(3, 2, values));
    ASSERT_EQ(m.Write_Npy(dir.file("m.npy")), 0);
    EXPECT_EQ(contents(dir.file("m.npy")), model::npy_bytes(3, 2, values));

    // The readers start from empty matrices, so both the shape and the elements must come from the
    // files.
    NMatrix a, b, c;
    ASSERT_EQ(a.Read_Matrix_Market(path), 0);
    ASSERT_EQ(b.Read_CSV(dir.file("m.csv")), 0);
    ASSERT_EQ(c.Read_Npy(dir.file("m.npy")), 0);
    for (const NMatrix* r : {&a, &b, &c}) {
        EXPECT_EQ(r->rows, 3);
        EXPECT_EQ(r->columns, 2);
        EXPECT_TRUE(SameBits(r->data, values));
    }
}

// Five failing calls share one capture, and their reports are compared as one string, so the order
// of the calls and of the expected reports must agree.
TEST(FilePaths, ReportsNameThePath) {
    const Directory dir("reports");
    const std::string missing = dir.file("missing.csv");
    // The parent directories do not exist, so no temporary file can be created beside the target.
    const std::string nowhere = dir.file("no/such/dir/m.npy");
    const std::string bad = dir.file("bad.mtx");
    std::ofstream(bad) << "%%MatrixMarket matrix array real general\n1 2\n1\nx\n";
    // One matrix receives the three failed reads and is the source of the two failed writes; it
    // must still hold its 1.0 at the end.
    NMatrix m = NMatrix::Ones(1, 1);
    Capture capture;
    EXPECT_EQ(m.Read_CSV(missing), 1);
    EXPECT_EQ(m.Read_Npy(dir.file("")), 1);  // a directory, which would read as empty
    EXPECT_EQ(m.Read_Matrix_Market(bad), 1);
    EXPECT_EQ(m.Write_Npy(nowhere), 1);
    EXPECT_EQ(m.Write_CSV(dir.file("")), 1);  // the directory itself
    EXPECT_EQ(capture.err(),
              model::file_report("NMatrix", "Read_CSV", missing, File_Fault::Open) +
                  model::file_report("NMatrix", "Read_Npy", dir.file(""), File_Fault::Open) +
                  model::file_report("NMatrix", "Read_Matrix_Market", bad + ", line 4",
                                     File_Fault::Number) +
                  model::file_report("NMatrix", "Write_Npy", nowhere, File_Fault::Write) +
                  model::file_report("NMatrix", "Write_CSV", dir.file(""), File_Fault::Write));
    EXPECT_FALSE(exists(nowhere + ".tmp"));
    EXPECT_TRUE(SameBits(m.data, {1.0}));
}

/// The Python of the system, which Debian's python3-numpy and python3-scipy serve, or
/// else the first python3 on the path.
std::string python() {
    return exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

/// False when Python or one of `modules` is missing, which skips the test with a message.
bool python_has(const std::string& modules) {
    // The names go into a single import statement, so a list such as "numpy, scipy.io" works. A
    // missing interpreter also gives a nonzero status, and the output is dropped to keep the test
    // log readable.
    return Directory::run(python() + " -c 'import " + modules + "' >/dev/null 2>&1") == 0;
}

/// Values that Python and this test both compute exactly: k / 7 - 0.5 for k = 0 .. 11,
/// with element 1 -0.0, element 2 the smallest subnormal and element 3 infinity.
std::vector<double> exchanged() {
    // Both sides do the same two double operations, a division by 7 and a subtraction of 0.5, so
    // the bits agree without passing through text. There is no NaN among the values, because
    // np.array_equal in the scripts would call it unequal to itself.
    std::vector<double> v;
    for (int k = 0; k < 12; ++k) {
        v.push_back(k / 7.0 - 0.5);
    }
    v[1] = -0.0;
    // The same double as 5e-324 in the script, since both decimals round to the smallest
    // subnormal.
    v[2] = 4.9406564584124654e-324;
    v[3] = std::numeric_limits<double>::infinity();
    return v;
}

// The Python twin of exchanged(): a change to one needs the same change in the other. Here v is
// the flat vector and a the same values as 3 x 4 in row-major order.
const char* const kPythonValues =
    "import numpy as np\n"
    "v = np.arange(12) / 7.0 - 0.5\n"
    "v[1] = -0.0; v[2] = 5e-324; v[3] = np.inf\n"
    "a = v.reshape(3, 4)\n";

// The exchange runs both ways: the script saves NumPy's files for the readers and loads what the
// writers made.
TEST(FilePaths, FilesWrittenByNumpyAndReadByIt) {
    if (!python_has("numpy")) {
        GTEST_SKIP() << "python3 with numpy is not installed: no exchange with NumPy tested";
    }
    const Directory dir("numpy");
    const std::string script = dir.file("write.py");
    // c.npy, f.npy and big.npy hold the same matrix in row-major, column-major and big-endian
    // form. Seventeen significant digits are enough to recover a finite double exactly from a.csv.
    // The assert also compares sign bits, because array_equal takes -0.0 and 0.0 as equal.
    std::ofstream(script) << kPythonValues << "import sys\nd = sys.argv[1]\n"
                          << "np.save(d + '/c.npy', a)\n"
                          << "np.save(d + '/f.npy', np.asfortranarray(a))\n"
                          << "np.save(d + '/big.npy', a.astype('>f8'))\n"
                          << "np.save(d + '/flat.npy', v)\n"
                          << "np.savetxt(d + '/a.csv', a, delimiter=',', fmt='%.17g')\n"
                          // What this library wrote, loaded and saved again by NumPy.
                          << "np.save(d + '/again.npy', np.load(d + '/ours.npy'))\n"
                          << "b = np.loadtxt(d + '/ours.csv', delimiter=',', ndmin=2)\n"
                          << "assert (np.array_equal(b, a) and np.array_equal(np.signbit(b), np.signbit(a)))\n";
    const std::vector<double> values = exchanged();
    NMatrix ours(3, 4);
    std::copy(values.begin(), values.end(), ours.data);
    // These two files must be there before the script starts, as it loads them.
    ASSERT_EQ(ours.Write_Npy(dir.file("ours.npy")), 0);
    ASSERT_EQ(ours.Write_CSV(dir.file("ours.csv")), 0);
    // A failed assert or a load error in Python ends the script with a nonzero status, so this
    // line also checks how NumPy read the files.
    ASSERT_EQ(Directory::run(python() + " '" + script + "' '" + dir.file("") + "'"), 0);
    for (const char* name : {"c.npy", "f.npy", "big.npy", "again.npy", "a.csv"}) {
        SCOPED_TRACE(name);
        NMatrix m;
        const std::string path = dir.file(name);
        // The suffix picks the reader: a.csv goes to Read_CSV, the four .npy names to Read_Npy.
        ASSERT_EQ(std::string(name).find(".csv") != std::string::npos ? m.Read_CSV(path)
                                                                       : m.Read_Npy(path),
                  0);
        EXPECT_EQ(m.rows, 3);
        EXPECT_EQ(m.columns, 4);
        EXPECT_TRUE(SameBits(m.data, values));
    }
    // The vector was saved with one dimension, shape (12,), and has to arrive as a column of 12
    // rows.
    NMatrix flat;
    ASSERT_EQ(flat.Read_Npy(dir.file("flat.npy")), 0);
    EXPECT_EQ(flat.rows, 12);
    EXPECT_EQ(flat.columns, 1);
    EXPECT_TRUE(SameBits(flat.data, values));
}

TEST(FilePaths, MatrixMarketFilesOfScipy) {
    if (!python_has("numpy, scipy.io, scipy.sparse")) {
        GTEST_SKIP() << "python3 with scipy is not installed: no exchange with SciPy tested";
    }
    const Directory dir("scipy");
    const std::string script = dir.file("write.py");
    // The sparse matrix has an empty middle row and is saved as its nonzero entries alone. The
    // symmetric one is saved as one triangle, so 0.1 and -7 stand in the file once and twice in
    // the matrix.
    std::ofstream(script)
        << kPythonValues << "import sys, scipy.io, scipy.sparse\nd = sys.argv[1]\n"
        << "scipy.io.mmwrite(d + '/dense.mtx', a, precision=17)\n"
        << "s = np.array([[4.0, 0, 0.1], [0, 0, 0], [2.5, 0, -1e-300]])\n"
        << "scipy.io.mmwrite(d + '/sparse.mtx', scipy.sparse.coo_matrix(s), precision=17)\n"
        << "y = np.array([[2.0, 0.1, 0], [0.1, 3, -7], [0, -7, 1e10]])\n"
        << "scipy.io.mmwrite(d + '/symmetric.mtx', scipy.sparse.coo_matrix(y), symmetry='symmetric', precision=17)\n"
        << "r = scipy.io.mmread(d + '/ours.mtx')\n"
        << "assert (np.array_equal(r, a) and np.array_equal(np.signbit(r), np.signbit(a)))\n";
    const std::vector<double> values = exchanged();
    NMatrix ours(3, 4);
    std::copy(values.begin(), values.end(), ours.data);
    // Written before the script runs, because its last two lines read the file back and compare
    // values and signs.
    ASSERT_EQ(ours.Write_Matrix_Market(dir.file("ours.mtx")), 0);
    ASSERT_EQ(Directory::run(python() + " '" + script + "' '" + dir.file("") + "'"), 0);
    NMatrix dense, sparse, symmetric;
    ASSERT_EQ(dense.Read_Matrix_Market(dir.file("dense.mtx")), 0);
    EXPECT_EQ(dense.rows, 3);
    // The dense file lists its elements by columns, so a match with the row-major values also
    // checks the reordering.
    EXPECT_TRUE(SameBits(dense.data, values));
    ASSERT_EQ(sparse.Read_Matrix_Market(dir.file("sparse.mtx")), 0);
    // Positions without an entry must be 0.0 with a positive sign, since the bits are compared.
    EXPECT_TRUE(SameBits(sparse.data, {4.0, 0, 0.1, 0, 0, 0, 2.5, 0, -1e-300}));
    ASSERT_EQ(symmetric.Read_Matrix_Market(dir.file("symmetric.mtx")), 0);
    // The upper triangle can match only if the reader mirrors the stored entries across the
    // diagonal.
    EXPECT_TRUE(SameBits(symmetric.data, {2.0, 0.1, 0, 0.1, 3, -7, 0, -7, 1e10}));
}

}  // namespace
