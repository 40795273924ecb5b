# SPDX-License-Identifier: MIT
# Each solver's speed as a fraction of LAPACK's (over OpenBLAS) against n. Called by bench/run with
#   gnuplot -e "data='...'; output='...'; columns=N" bench/solvers.gp
set terminal pngcairo noenhanced size 800,500 font ",10"
set output output
set title "Norvalin's solvers against LAPACK, n x n, one thread (1 = as fast)"
set xlabel "n"
set ylabel "Norvalin / LAPACK, GFLOP/s (log scale)"
set logscale y
set logscale x 2
set xtics (64, 128, 256, 512, 1024, 2048)
set grid
set key outside right top
set datafile missing "NaN"
plot for [c=2:columns] data using 1:c with linespoints lw 2 pt 7 title columnheader(c)
