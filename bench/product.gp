# SPDX-License-Identifier: MIT
# GFLOP/s of the products against n. Called by bench/run with
#   gnuplot -e "data='...'; output='...'; columns=N" bench/product.gp
set terminal pngcairo size 800,500 font ",10"
set output output
set title "Matrix product, n x n times n x n, one thread"
set xlabel "n"
set ylabel "GFLOP/s (log scale)"
set logscale y
set logscale x 2
set xtics (64, 128, 256, 512, 1024, 2048)
set grid
set key outside right top
set datafile missing "NaN"
plot for [c=2:columns] data using 1:c with linespoints lw 2 pt 7 title columnheader(c)
