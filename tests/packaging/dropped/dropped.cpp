// SPDX-License-Identifier: MIT
// Every status of an operation added since 1.0.0, dropped once: the compiler must warn on
// each line marked "dropped", and on no other.
#include <NMatrix.h>
#include <NVector.h>

void drop_every_status(Norvalin::NMatrix& m, const Norvalin::NMatrix& a, Norvalin::NVector& v) {
    int row = 0, column = 0;
    m.Multi(a, a, 2);                            // dropped
    m.Hadamard(a, a);                            // dropped
    m.Transpose(a);                              // dropped
    m.Identity();                                // dropped
    a.Get_Row(0, v);                             // dropped
    a.Get_Column(0, v);                          // dropped
    m.Set_Row(0, v);                             // dropped
    m.Set_Column(0, v);                          // dropped
    m.Solve(a, a);                               // dropped
    m.Inverse(a);                                // dropped
    m.Cholesky(a);                               // dropped
    m.Cholesky_Solve(a, a);                      // dropped
    m.Least_Squares(a, a);                       // dropped
    m.View_Rows(0, 1, v);                        // dropped
    a.Get_Block(0, 0, 1, 1, m);                  // dropped
    m.Set_Block(0, 0, a);                        // dropped
    m.Abs(a);                                    // dropped
    m.Sqrt(a);                                   // dropped
    m.Elementwise_Min(a, a);                     // dropped
    m.Elementwise_Max(a, a);                     // dropped
    m.Clamp(a, 0.0, 1.0);                        // dropped
    m.Apply(a, [](double x) { return x; });      // dropped
    a.Row_Sums(v);                               // dropped
    a.Column_Sums(v);                            // dropped
    a.Row_Means(v);                              // dropped
    a.Column_Means(v);                           // dropped
    m.Add_Row(a, v);                             // dropped
    m.Sub_Row(a, v);                             // dropped
    m.Hadamard_Row(a, v);                        // dropped
    m.Add_Column(a, v);                          // dropped
    m.Sub_Column(a, v);                          // dropped
    m.Hadamard_Column(a, v);                     // dropped
    a.Min_Position(row, column);                 // dropped
    a.Max_Position(row, column);                 // dropped
    // The statuses released in 1.0.0 stay as they were: no warning.
    m.Add(a, a);
    m.Sub(a, a);
    m.Multi(a, a);
    m.Copy(a);
    m.Fill(0.0);
    m.Reshape(1, 1);
    v.Copy(v, 0, 0, 0);
}
