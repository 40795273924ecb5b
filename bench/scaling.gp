# SPDX-License-Identifier: MIT
# GFLOP/s of the products against the number of threads. Called by bench/run with
#   gnuplot -e "data='...'; output='...'; columns=N; cpus=T" bench/scaling.gp
# (cpus: the largest team, every CPU of the machine).
set terminal pngcairo size 900,550 font ",10"
set output output
set title "Matrix product, n x n times n x n, on T threads"
set xlabel "threads T"
set ylabel "GFLOP/s (log scale)"
set logscale y
set logscale x 2
if (!exists("cpus")) cpus = 16
set xtics (1, 2, 4, 8, cpus)
set grid
set key outside right top
set datafile missing "NaN"
plot for [c=2:columns] data using 1:c with linespoints lw 2 pt 7 title columnheader(c)
