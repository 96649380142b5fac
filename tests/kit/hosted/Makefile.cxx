NAME    := hosted_cxx
SOURCES := first.cpp second.cpp
CXXFLAGS := -std=c++17
include $(KIT)/kit.mk
