# SPDX-License-Identifier: MIT
# Builds main.cpp against an installed shared Norvalin found by pkg-config.
c++ -std=c++17 main.cpp $(pkg-config --cflags --libs norvalin) -o app
