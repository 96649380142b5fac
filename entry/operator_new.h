// The types of C++'s new and delete forms (entry/operator_new.cpp defines the
// operators and std::nothrow). <new> declares the same for applications.
#pragma once

#include <stddef.h>

namespace std {

enum class align_val_t : size_t {};
struct nothrow_t {
  explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;

}  // namespace std
