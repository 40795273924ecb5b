# SPDX-License-Identifier: MIT
# Builds main.cpp against an installed static Norvalin found by pkg-config.
c++ -std=c++17 main.cpp $(pkg-config --static --cflags --libs norvalin) -o app
