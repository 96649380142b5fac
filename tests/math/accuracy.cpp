// The math library's accuracy against MPFR: for each function, inputs spread
// over its whole domain, its hard cases and the special values of C17's
// Annex F; the largest error found, in ulps of the correctly rounded result,
// against the bound the function keeps (within 1 ulp for double, correctly
// rounded for float). With --exhaustive, every float input of the float
// functions of one argument.
//
// usage: accuracy [--sample N] [--exhaustive] [--threads N] [NAME ...]
#include <mpfr.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host_compat.h"
#include "math/accuracy_functions.h"
#include "math/math_inputs.h"

namespace {

using rt_test::bits_of;
using rt_test::Random;

constexpr mpfr_prec_t Precision = 256;

// The error of `ours` in ulps of the double nearest the exact value; 0 for a
// special value given right, infinity for one given wrong.
double ulp_error(double ours, mpfr_srcptr exact, mpfr_prec_t bits, mpfr_exp_t min_exp) {
  if (mpfr_nan_p(exact)) return std::isnan(ours) ? 0 : INFINITY;
  double nearest = bits == 53 ? mpfr_get_d(exact, MPFR_RNDN) : double(mpfr_get_flt(exact, MPFR_RNDN));
  if (std::isnan(ours)) return INFINITY;
  if (mpfr_inf_p(exact) || mpfr_zero_p(exact) || std::isinf(ours) || std::isinf(nearest))
    return bits_of(ours) == bits_of(nearest) ? 0 : INFINITY;
  mpfr_exp_t e = mpfr_get_exp(exact) - 1;  // |exact| in [2^e, 2^(e+1))
  if (e < min_exp) e = min_exp;
  mpfr_t difference;
  mpfr_init2(difference, Precision);
  mpfr_set_d(difference, ours, MPFR_RNDN);
  mpfr_sub(difference, difference, exact, MPFR_RNDN);
  mpfr_mul_2si(difference, difference, -(e - (bits - 1)), MPFR_RNDN);
  double error = std::fabs(mpfr_get_d(difference, MPFR_RNDN));
  mpfr_clear(difference);
  if (ours == 0 && nearest == 0 && std::signbit(ours) != std::signbit(nearest)) return INFINITY;
  return error;
}

struct Worst {
  long inexact_exact = 0;  // exact results not given exactly
  double error = 0;
  double x = 0, y = 0;
  double got = 0, want = 0;
  long checked = 0;
  void note(double e, double a, double b, double ours, double exact) {
    checked++;
    if (e > error || (std::isnan(e))) error = e, x = a, y = b, got = ours, want = exact;
  }
};

// The ternary value of MPFR: 0 when the exact value is the one computed.
int exact_value(const rt_test::MathFunction& f, double x, double y, mpfr_ptr result) {
  mpfr_t a, b;
  mpfr_inits2(Precision, a, b, (mpfr_ptr)nullptr);
  mpfr_set_d(a, x, MPFR_RNDN);
  mpfr_set_d(b, y, MPFR_RNDN);
  int ternary = f.oracle(result, a, b);
  mpfr_clears(a, b, (mpfr_ptr)nullptr);
  return ternary;
}

void check_double(const rt_test::MathFunction& f, double x, double y, Worst& worst) {
  mpfr_t exact;
  mpfr_init2(exact, Precision);
  bool exact_result = exact_value(f, x, y, exact) == 0 && mpfr_number_p(exact) &&
                      mpfr_cmp_d(exact, mpfr_get_d(exact, MPFR_RNDN)) == 0;
  double ours = f.ours(x, y);
  double error = ulp_error(ours, exact, 53, f.ulp_floor);
  worst.note(error, x, y, ours, mpfr_get_d(exact, MPFR_RNDN));
  if (exact_result && error != 0) worst.inexact_exact++;
  mpfr_clear(exact);
}

void check_float(const rt_test::MathFunction& f, float x, float y, Worst& worst) {
  mpfr_t exact;
  mpfr_init2(exact, Precision);
  exact_value(f, x, y, exact);
  float ours = f.ours_float(x, y);
  worst.note(ulp_error(ours, exact, 24, -126), x, y, ours, mpfr_get_flt(exact, MPFR_RNDN));
  mpfr_clear(exact);
}

// The inputs of a sample: the special values, the function's own hard cases,
// and random values from each of its ranges in turn.
std::vector<std::pair<double, double>> sample(const rt_test::MathFunction& f, long n) {
  std::vector<std::pair<double, double>> inputs;
  const std::vector<double> specials = rt_test::special_doubles();
  for (double a : specials)
    for (double b : f.arity == 2 ? specials : std::vector<double>{0.0}) inputs.push_back({a, b});
  for (auto [a, b] : f.hard_cases()) inputs.push_back({a, b});
  Random random{0x9e3779b97f4a7c15ull ^ std::hash<std::string>()(f.name)};
  for (long i = 0; long(inputs.size()) < n; i++) {
    const rt_test::Range& r = f.ranges[size_t(i) % f.ranges.size()];
    inputs.push_back({r.pick(random), f.arity == 2 ? f.second_ranges[size_t(i) % f.second_ranges.size()].pick(random) : 0.0});
  }
  return inputs;
}

template <class Check>
Worst in_parallel(long count, int threads, const Check& check) {
  std::vector<Worst> worst(static_cast<size_t>(threads), Worst{});
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; t++)
    workers.emplace_back([&, t] {
      for (long i = t; i < count; i += threads) check(i, worst[size_t(t)]);
    });
  for (auto& w : workers) w.join();
  Worst all;
  for (const Worst& w : worst) {
    all.checked += w.checked;
    all.inexact_exact += w.inexact_exact;
    if (w.error > all.error) {
      long checked = all.checked, inexact = all.inexact_exact;
      all = w;
      all.checked = checked;
      all.inexact_exact = inexact;
    }
  }
  return all;
}

bool report(const char* name, int arity, const char* kind, const Worst& w, double bound) {
  bool ok = w.error <= bound && w.inexact_exact == 0;
  std::printf("%-12s %-10s %11ld inputs  largest error %.3f ulp%s", name, kind, w.checked, w.error, ok ? "" : "  FAILED");
  if (w.error > 0 && arity == 1) std::printf("  at %a: %a, exact %a", w.x, w.got, w.want);
  if (w.error > 0 && arity == 2) std::printf("  at %a, %a: %a, exact %a", w.x, w.y, w.got, w.want);
  if (w.inexact_exact != 0) std::printf("  %ld exact results not exact", w.inexact_exact);
  std::printf("\n");
  return ok;
}

// Every float: the float result must be the float nearest the exact value.
Worst exhaustive(const rt_test::MathFunction& f, int threads) {
  return in_parallel(1l << 32, threads, [&](long i, Worst& w) {
    uint32_t bits = uint32_t(i);
    float x;
    std::memcpy(&x, &bits, sizeof x);
    float ours = f.ours_float(x, 0);
    // The host's double result decides the rounding unless it lies within
    // two of its ulps of a float midpoint; MPFR decides those.
    double host = f.host(double(x), 0);
    float rounded = float(host);
    // A NaN for a NaN; an infinity or a zero where double overflows or
    // underflows already, so float does.
    bool same_special = std::isnan(host) ? std::isnan(ours) : (!std::isfinite(host) || host == 0) && bits_of(ours) == bits_of(rounded);
    if (same_special) {
      w.checked++;
      return;
    }
    if (std::isfinite(host) && host != 0 && std::isfinite(rounded) && rounded != 0) {
      double up = double(std::nextafter(rounded, INFINITY)), down = double(std::nextafter(rounded, -INFINITY));
      double margin = 2 * std::ldexp(1.0, std::ilogb(host) - 52);
      bool clear = std::fabs(host - (double(rounded) + up) / 2) > margin && std::fabs(host - (double(rounded) + down) / 2) > margin;
      if (clear && bits_of(ours) == bits_of(rounded)) {
        w.checked++;
        return;
      }
    }
    check_float(f, x, 0, w);
  });
}

}  // namespace

int main(int argc, char** argv) {
  long n = 1000000;
  bool full = false;
  int threads = 4;
  std::vector<std::string> names;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--sample" && i + 1 < argc) n = std::atol(argv[++i]);
    else if (a == "--exhaustive") full = true;
    else if (a == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
    else names.push_back(a);
  }
  bool ok = true;
  for (const rt_test::MathFunction& f : rt_test::math_functions()) {
    if (!names.empty() && std::find(names.begin(), names.end(), f.name) == names.end()) continue;
    const auto inputs = sample(f, long(double(n) * f.share));
    Worst d = in_parallel(long(inputs.size()), threads, [&](long i, Worst& w) { check_double(f, inputs[size_t(i)].first, inputs[size_t(i)].second, w); });
    ok &= report(f.name, f.arity, "double", d, f.bound);
    if (f.ours_float == nullptr) continue;
    Worst s = in_parallel(long(inputs.size()), threads, [&](long i, Worst& w) { check_float(f, float(inputs[size_t(i)].first), float(inputs[size_t(i)].second), w); });
    ok &= report(f.name, f.arity, "float", s, f.float_bound);
    if (full && f.arity == 1 && f.host != nullptr) ok &= report(f.name, f.arity, "float all", exhaustive(f, threads), f.float_bound);
  }
  std::printf("%s\n", ok ? "every function within its bound" : "SOME FUNCTIONS OUT OF BOUND");
  return ok ? 0 : 1;
}
