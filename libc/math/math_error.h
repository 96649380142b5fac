// libc/math/math_error.cpp: the math library's error paths. Each sets errno as
// the MATH_ERRNO rule says and gives its result through a floating-point
// operation, so that the exception of MATH_ERREXCEPT is raised too.
#pragma once

namespace rt {

// A quiet NaN, positive, with invalid raised and errno EDOM.
template <class T>
T math_domain_error();

// Infinity of the given sign, with divide-by-zero raised and errno ERANGE: a
// pole, such as log(0).
template <class T>
T math_pole_error(bool negative);

// The largest value's overflow, rounded as the current mode says (infinity in
// round to nearest), with overflow and inexact raised and errno ERANGE.
template <class T>
T math_overflow(bool negative);

// The smallest value's underflow (zero of the sign in round to nearest), with
// underflow and inexact raised and errno ERANGE.
template <class T>
T math_underflow(bool negative);

// errno ERANGE when the finite, non-zero result is below the smallest
// normal: the underflow rule for results that are tiny and inexact.
template <class T>
T math_check_tiny(T result);

}  // namespace rt
