# pwd.efi: the images are built here with clang and lld-link; the host tests
# are built by CMake in build/host32 and build/host64, the fuzzers in build/fuzz
# and the benchmarks in build/bench32 and build/bench64.

BUILD      := build
ARCH       ?= ia32
DIR        ?= /EFI/Tools
FIRMWARE   ?= ovmf
JOBS       ?= $(shell nproc)
V          ?= 0
Q          := $(if $(filter 1,$(V)),,@)  # V=1 shows the compiler and linker command lines
LLVM_LIB   ?= llvm-lib

# The compiler, linker and flags of every image, the architectures and what
# each adds: the kit's own settings, which its applications build with too.
include kit/toolchain.mk
ARCHS := $(RT_ARCHS)

# The runtime: everything of the product but the application.
RUNTIME_DIRS := base entry shell print libc time
# A folder's sources and those of its header families (libc/string/ and the like).
RUNTIME_SRCS := $(sort $(wildcard $(addsuffix /*.cpp,$(RUNTIME_DIRS)) $(addsuffix /*/*.cpp,$(RUNTIME_DIRS))))
KIT          := $(BUILD)/kit

.PHONY: all images kit sign sizes launchers shellstate check secure-boot run shell bench fuzz fuzz-build fuzz-run deps host32 host64 clean FORCE math-accuracy
.DEFAULT_GOAL := images
all: images

deps:
	@tools/ensure-packages

# --- the runtime and the kit ------------------------------------------------------
# build/kit: the public headers (tools/kit-headers writes them from the
# product's own, kit/public-headers names them), the runtime as one library per
# architecture, kit.mk and toolchain.mk, the image checker, the emulator
# runner, the README and the examples. It needs nothing of this tree.

# The library's floating-point parts compile with the floating-point unit;
# everything else general-registers-only.
RUNTIME_FLOAT_SRCS := $(filter libc/math/%.cpp %_float.cpp,$(RUNTIME_SRCS))
# The test applications' floating-point parts too.
TEST_FLOAT_SRCS := $(wildcard tests/*/*_float.cpp)
rt_runtime_compile = $(if $(filter $(RUNTIME_FLOAT_SRCS) $(TEST_FLOAT_SRCS),$(2)),$(call rt_compile_float,$(1)),$(call rt_compile,$(1)))

define runtime_rules
$(BUILD)/obj-$(1)/%.o: %.cpp Makefile kit/toolchain.mk
	@mkdir -p $$(dir $$@)
	@echo "  CXX $(1) $$<"
	$(Q)$$(call rt_runtime_compile,$(1),$$<) -I. -MMD -MP -c $$< -o $$@

$(KIT)/lib/$(1)/rt.lib: $(RUNTIME_SRCS:%.cpp=$(BUILD)/obj-$(1)/%.o)
	@mkdir -p $$(dir $$@)
	@echo "  LIB $$@"
	$(Q)rm -f $$@ && $(LLVM_LIB) /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call runtime_rules,$(arch))))
-include $(shell find $(ARCHS:%=$(BUILD)/obj-%) -name '*.d' 2>/dev/null)

KIT_HEADERS := $(shell tools/kit-headers --list)
KIT_FILES   := $(addprefix $(KIT)/,kit.mk toolchain.mk README.md cmake/toolchain.cmake cmake/efi-suffix.cmake \
  $(patsubst kit/%,%,$(wildcard kit/examples/*/Makefile kit/examples/*/*.cpp kit/examples/*/*.c \
    kit/examples/*/*.h kit/examples/*/CMakeLists.txt))) \
  $(KIT)/tools/check-image $(KIT)/tools/run-in-emulator $(KIT)/tools/u-boot.bash \
  $(KIT)/tools/extra-disks.bash

$(BUILD)/kit-headers.stamp: $(KIT_HEADERS) kit/public-headers tools/kit-headers
	@echo "  HEADERS $(KIT)/include"
	$(Q)tools/kit-headers --out $(KIT)/include
	@touch $@

$(KIT)/tools/%: tools/%
	@mkdir -p $(dir $@)
	cp -p $< $@

$(KIT)/%: kit/%
	@mkdir -p $(dir $@)
	cp -p $< $@

# The CMake toolchain file of each architecture: the settings of toolchain.mk
# for it, then the common kit/cmake/toolchain.cmake, so that a CMake build
# compiles and links as kit.mk does.
rt_without_compiler = $(filter-out $(CLANG),$(1))
define cmake_rules
$(KIT)/cmake/$(1).cmake: kit/toolchain.mk Makefile
	@mkdir -p $$(@D)
	@echo "  CMAKE $$@"
	$(Q){ echo '# Written by make kit from toolchain.mk: the $(1) settings, then the common part.'; \
	  echo 'set(RT_ARCH $(1))'; \
	  echo 'set(RT_C_FLAGS "$$(call rt_without_compiler,$$(call rt_app_compile_c,$(1)))")'; \
	  echo 'set(RT_CXX_FLAGS "$$(call rt_without_compiler,$$(call rt_app_compile_cxx,$(1)))")'; \
	  echo 'set(RT_LDFLAGS "$(RT_LDFLAGS) $(RT_APP_LDFLAGS_$(1))")'; \
	  echo 'set(RT_MACHINE $(RT_MACHINE_$(1)))'; \
	  echo 'include($$$${CMAKE_CURRENT_LIST_DIR}/toolchain.cmake)'; } >$$@
endef
$(foreach arch,$(ARCHS),$(eval $(call cmake_rules,$(arch))))

kit: $(BUILD)/kit-headers.stamp $(KIT_FILES) $(ARCHS:%=$(KIT)/lib/%/rt.lib) $(ARCHS:%=$(KIT)/cmake/%.cmake)

# --- images -----------------------------------------------------------------------
# pwd.efi is the kit's pwd example, built by its own Makefile against the
# built kit, as any application on the kit is: the same kit.mk, headers and
# library, and the same image checks.

define image_rules
$(BUILD)/pwd-$(1).efi: kit FORCE
	$(Q)$$(MAKE) -s --no-print-directory -C kit/examples/pwd KIT=$(CURDIR)/$(KIT) \
	  BUILD=$(CURDIR)/$(BUILD) ARCH=$(1) V=$(V) $(CURDIR)/$$@
endef
$(foreach arch,$(ARCHS),$(eval $(call image_rules,$(arch))))

IMAGES := $(ARCHS:%=$(BUILD)/pwd-%.efi)
images: $(IMAGES)
	@for image in $^; do printf '%-24s %6d bytes\n' "$$image" "$$(stat -c %s $$image)"; done

# Signed copies for machines that enforce Secure Boot: KEY and CERT are your own
# PEM key and certificate (a key of the firmware's signature database, or the
# one that a machine's shim trusts). Nothing here prints the key.
SIGNED := $(BUILD)/signed
sign:
	@if [ -z "$(KEY)" ] || [ -z "$(CERT)" ]; then \
	  echo "make sign needs your signing key and its certificate, as PEM files:"; \
	  echo "  make sign KEY=path/to/db.key CERT=path/to/db.crt"; \
	  echo "(the key of a certificate that the machine's signature database or its shim trusts)"; \
	  exit 2; fi
	@tools/ensure-packages
	@$(MAKE) --no-print-directory images
	@tools/sign-images --key '$(KEY)' --cert '$(CERT)' --out $(SIGNED) $(IMAGES)
	@echo "The signed images are in $(SIGNED)/."

# Where the bytes of each image go: sections, relocations, objects and the
# largest symbols (SYMBOLS of them), from the link maps.
SYMBOLS ?= 20
sizes: images
	@for arch in $(ARCHS); do echo; \
	  tools/image-sizes $(BUILD)/pwd-$$arch.map --image $(BUILD)/pwd-$$arch.efi --symbols $(SYMBOLS); \
	done

# --- the launcher (test code) ------------------------------------------------------
# An EFI application that stands in for a legacy EFI 1.x shell on the real
# firmware, and a small child image for its own tests; never part of the product.

LAUNCHER_OBJS := tests/launcher/launcher.o tests/launcher/environment.o \
  tests/launcher/capture.o tests/launcher/text.o base/base.o libc/string/memory_copy.o
ECHO_OBJS := tests/launcher/echo_child.o libc/string/memory_copy.o
TEST_LDFLAGS := $(filter-out /entry:%,$(RT_LDFLAGS))

define launcher_rules
$(BUILD)/launcher-$(1).efi: $(LAUNCHER_OBJS:%=$(BUILD)/obj-$(1)/%)
	$(LLD_LINK) $(TEST_LDFLAGS) /entry:LauncherEntry /out:$$@ $$^

$(BUILD)/launcher-echo-$(1).efi: $(ECHO_OBJS:%=$(BUILD)/obj-$(1)/%)
	$(LLD_LINK) $(TEST_LDFLAGS) /entry:EchoEntry /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call launcher_rules,$(arch))))

launchers: $(foreach arch,$(ARCHS),$(BUILD)/launcher-$(arch).efi $(BUILD)/launcher-echo-$(arch).efi)

# --- the enrolment application (test code) --------------------------------------
# Writes Secure Boot variables from authenticated payloads on a machine in setup
# mode, for the tests that run the images with Secure Boot enforced.

.PHONY: enrol
ENROL_OBJS := tests/enrol/enrol.o base/base.o libc/string/memory_copy.o

define enrol_rules
$(BUILD)/enrol-$(1).efi: $(ENROL_OBJS:%=$(BUILD)/obj-$(1)/%)
	$(LLD_LINK) $(TEST_LDFLAGS) /entry:EnrolEntry /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call enrol_rules,$(arch))))

enrol: $(ARCHS:%=$(BUILD)/enrol-%.efi)

# --- the floating-point state probe (test code) ---------------------------------
# Prints the floating-point state that the firmware starts an application in.

.PHONY: fpstate
FPSTATE_OBJS := tests/fpstate/fpstate.o libc/string/memory_copy.o

define fpstate_rules
$(BUILD)/fpstate-$(1).efi: $(FPSTATE_OBJS:%=$(BUILD)/obj-$(1)/%)
	$(LLD_LINK) $(TEST_LDFLAGS) /entry:FpStateEntry /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call fpstate_rules,$(arch))))

fpstate: $(ARCHS:%=$(BUILD)/fpstate-%.efi)

# --- the arithmetic test application (test code) --------------------------------
# 64-bit arithmetic, conversions, floating point, large frames and setjmp
# (tests/arith), built on the kit by its own Makefile as any application is.

.PHONY: arith
define arith_rules
$(BUILD)/arith-$(1).efi: kit FORCE
	$(Q)$$(MAKE) -s --no-print-directory -C tests/arith KIT=$(CURDIR)/$(KIT) \
	  BUILD=$(CURDIR)/$(BUILD) ARCH=$(1) V=$(V) $(CURDIR)/$$@
endef
$(foreach arch,$(ARCHS),$(eval $(call arith_rules,$(arch))))

arith: $(ARCHS:%=$(BUILD)/arith-%.efi)

# --- the shell-state test application (test code) ------------------------------
# system, chdir and setenv against what the shell shows (tests/shellstate), built
# on the kit by its own Makefile as any application is.

.PHONY: shellstate
define shellstate_rules
$(BUILD)/shellstate-$(1).efi: kit FORCE
	$(Q)$$(MAKE) -s --no-print-directory -C tests/shellstate KIT=$(CURDIR)/$(KIT) \
	  BUILD=$(CURDIR)/$(BUILD) ARCH=$(1) V=$(V) $(CURDIR)/$$@
endef
$(foreach arch,$(ARCHS),$(eval $(call shellstate_rules,$(arch))))

shellstate: $(ARCHS:%=$(BUILD)/shellstate-%.efi)

# --- the conformance application (test code) ---------------------------------
# The conformance checks' own main (tests/conformance) on the kit's runtime
# library: build/conformance-<arch>.efi. Compiled as the runtime is, for the
# general registers only, it needs no floating-point set-up, and so also runs
# in the 32-bit host tests, where the set-up's control registers are out of reach.

.PHONY: conformance
CONFORMANCE_OBJS := $(patsubst %.cpp,%.o,$(sort $(filter-out %_test.cpp,$(wildcard tests/conformance/*.cpp))))

define conformance_rules
$(BUILD)/conformance-$(1).efi: $(CONFORMANCE_OBJS:%=$(BUILD)/obj-$(1)/%) $(KIT)/lib/$(1)/rt.lib
	$(LLD_LINK) $(RT_LDFLAGS) /machine:$(RT_MACHINE_$(1)) /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call conformance_rules,$(arch))))

conformance: $(foreach arch,$(ARCHS),$(BUILD)/conformance-$(arch).efi)

# --- the math comparison application (test code) --------------------------------
# Writes the math library's results on a fixed table as bit patterns, for the
# test that compares them with the host's: build/mathprobe-<arch>.efi.

.PHONY: mathprobe
MATHPROBE_OBJS := tests/mathfw/math_probe.o tests/mathfw/math_table_float.o

define mathprobe_rules
$(BUILD)/mathprobe-$(1).efi: $(MATHPROBE_OBJS:%=$(BUILD)/obj-$(1)/%) $(KIT)/lib/$(1)/rt.lib
	$(LLD_LINK) $(RT_LDFLAGS) $(RT_APP_LDFLAGS_$(1)) /machine:$(RT_MACHINE_$(1)) /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call mathprobe_rules,$(arch))))

mathprobe: $(foreach arch,$(ARCHS),$(BUILD)/mathprobe-$(arch).efi)

# --- the standard input reader (test code) -------------------------------------
# A C program that writes what it reads from standard input in hexadecimal
# (tests/stdin/reader.c), on the kit as an application: build/stdin-reader-<arch>.efi.
# The emulator tests compare its runs with the same source built for the host.

.PHONY: stdinreader
define stdinreader_rules
$(BUILD)/obj-$(1)/tests/stdin/reader.c.o: tests/stdin/reader.c Makefile kit/toolchain.mk $(BUILD)/kit-headers.stamp
	@mkdir -p $$(dir $$@)
	@echo "  CC $(1) $$<"
	$(Q)$$(call rt_app_compile_c,$(1)) -I$(KIT)/include -c $$< -o $$@

$(BUILD)/stdin-reader-$(1).efi: $(BUILD)/obj-$(1)/tests/stdin/reader.c.o $(KIT)/lib/$(1)/rt.lib
	$(LLD_LINK) $(RT_LDFLAGS) /machine:$(RT_MACHINE_$(1)) /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call stdinreader_rules,$(arch))))

stdinreader: $(foreach arch,$(ARCHS),$(BUILD)/stdin-reader-$(arch).efi)

# --- host builds and tests ------------------------------------------------------

CMAKE_CONFIG = cmake -S . -B $(BUILD)/$(1) -DCMAKE_BUILD_TYPE=Debug -DRT_HOST_BITS=$(2) \
  -DRT_IMAGE_DIR=$(CURDIR)/$(BUILD) >/dev/null

host32 host64: deps
	@$(call CMAKE_CONFIG,$@,$(@:host%=%))
	cmake --build $(BUILD)/$@ -j $(JOBS)

# The fault sweeps print one "sweep: ..." line each into the test logs; check
# shows them all at the end.
check: deps
	$(MAKE) --no-print-directory images launchers enrol fpstate arith shellstate
	$(MAKE) --no-print-directory conformance mathprobe stdinreader
	$(MAKE) --no-print-directory host32 host64
	ctest --test-dir $(BUILD)/host64 -j $(JOBS) --output-on-failure
	ctest --test-dir $(BUILD)/host32 -j $(JOBS) --output-on-failure
	$(MAKE) --no-print-directory fuzz-run FUZZ_SECONDS=$(FUZZ_CHECK_SECONDS)
	@echo "Fault sweeps and bad input (make check):"
	@grep -h '^sweep: ' $(BUILD)/host64/Testing/Temporary/LastTest.log \
	  $(BUILD)/host32/Testing/Temporary/LastTest.log | sort

# The Secure Boot proof alone: the image checks of signing, then the images on
# firmware that enforces Secure Boot, and what each shell case gave there.
SECURE_BOOT_RESULTS = $(BUILD)/host32/tests/emulator/secure-boot
secure-boot: deps
	$(MAKE) --no-print-directory images launchers enrol
	$(MAKE) --no-print-directory host32 host64
	ctest --test-dir $(BUILD)/host64 -R '^image\.' -j $(JOBS) --output-on-failure
	ctest --test-dir $(BUILD)/host32 -R 'secure-boot' -j $(JOBS) --output-on-failure
	@for work in $(SECURE_BOOT_RESULTS)/*; do echo "$$(basename $$work):"; \
	  tests/emulator/check-secure-boot report $$work | sed 's/^/  /'; done

# --- fuzzing ------------------------------------------------------------------
# Every tests/fuzz/*_fuzz.cpp is a libFuzzer target, built with clang in
# build/fuzz. `make check` runs each for FUZZ_CHECK_SECONDS; `make fuzz` for
# FUZZ_SECONDS (make fuzz FUZZ_SECONDS=3600); the targets run side by side.
# Each starts from its seeds in tests/fuzz/corpus/<target>, which are only
# read; what it finds goes to build/fuzz/corpus/<target>, inputs that fail to
# build/fuzz/artifacts.

FUZZ_TARGETS       := $(basename $(notdir $(wildcard tests/fuzz/*_fuzz.cpp)))
FUZZ_SECONDS       ?= 600
FUZZ_CHECK_SECONDS ?= 60

fuzz-build: deps
	@cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRT_HOST_BITS=64 -DRT_FUZZ=ON \
	  -DCMAKE_C_COMPILER=$(CLANG) -DCMAKE_CXX_COMPILER=$(CLANG)++ >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target $(FUZZ_TARGETS)

fuzz-run: fuzz-build
	@mkdir -p $(BUILD)/fuzz/artifacts
	@echo "fuzzing $(FUZZ_TARGETS) for $(FUZZ_SECONDS) s"
	@for target in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)/fuzz/corpus/$$target; \
	  seeds=; [ -d tests/fuzz/corpus/$$target ] && seeds=tests/fuzz/corpus/$$target; \
	  ( $(BUILD)/fuzz/tests/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	      -artifact_prefix=$(BUILD)/fuzz/artifacts/$$target- $(BUILD)/fuzz/corpus/$$target $$seeds \
	      >$(BUILD)/fuzz/$$target.log 2>&1; \
	    echo $$? >$(BUILD)/fuzz/$$target.status ) & \
	done; wait
	@failed=0; for target in $(FUZZ_TARGETS); do \
	  runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $(BUILD)/fuzz/$$target.log); \
	  if [ "$$(cat $(BUILD)/fuzz/$$target.status)" != 0 ]; then \
	    echo "fuzz: $$target FAILED"; tail -n 40 $(BUILD)/fuzz/$$target.log; failed=1; \
	  else echo "fuzz: $$target: $${runs:-?} inputs in $(FUZZ_SECONDS) s, no failure"; fi; \
	done; exit $$failed

fuzz: fuzz-run

# --- the stream output benchmark (make bench) -------------------------------------
# A file written three ways on the firmware, timed with the cycle counter:
# build/streambench-<arch>.efi, run by make bench on each firmware
# (STREAMBENCH_ARCHS, all three by default; about 10 s each).

.PHONY: streambench
STREAMBENCH_OBJS := bench/emulator/stream_output.o
STREAMBENCH_ARCHS ?= $(ARCHS)

define streambench_rules
$(BUILD)/streambench-$(1).efi: $(STREAMBENCH_OBJS:%=$(BUILD)/obj-$(1)/%) $(KIT)/lib/$(1)/rt.lib
	$(LLD_LINK) $(RT_LDFLAGS) /machine:$(RT_MACHINE_$(1)) /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call streambench_rules,$(arch))))

streambench: $(foreach arch,$(ARCHS),$(BUILD)/streambench-$(arch).efi)

# --- benchmarks -----------------------------------------------------------------
# Google Benchmark in a 32-bit and a 64-bit build without sanitizers (-O2);
# the 32-bit one needs Debian's i386 packages, which only this target installs.

BENCH_PACKAGES := libbenchmark-dev libbenchmark-dev:i386 libstb-dev libfmt-dev libfmt-dev:i386 valgrind
BENCH_ARGS     ?= --benchmark_min_time=0.05 --benchmark_repetitions=7 \
  --benchmark_enable_random_interleaving=true
# The instruction counts come from callgrind, which on a shared machine gives
# the same figures on every run where the times vary.
BENCH_CALLGRIND := valgrind --tool=callgrind --branch-sim=yes --compress-strings=no -q

bench:
	@tools/ensure-packages $(BENCH_PACKAGES)
	@set -e; for bits in 32 64; do \
	  cmake -S . -B $(BUILD)/bench$$bits -DCMAKE_BUILD_TYPE= -DRT_HOST_BITS=$$bits -DRT_BENCH=ON >/dev/null; \
	  cmake --build $(BUILD)/bench$$bits -j $(JOBS) --target rt_bench; \
	done
	@set -e; for bits in 32 64; do \
	  $(BUILD)/bench$$bits/bench/rt_bench $(BENCH_ARGS) >$(BUILD)/bench$$bits/results.txt 2>&1; \
	  sed -n '/^Summaries of the benchmarks/,$$p' $(BUILD)/bench$$bits/results.txt; \
	done
	@set -e; for bits in 32 64; do \
	  $(BENCH_CALLGRIND) --callgrind-out-file=$(BUILD)/bench$$bits/callgrind.out \
	    $(BUILD)/bench$$bits/bench/rt_bench --instructions=$(BUILD)/bench$$bits/callgrind.out \
	    | tee $(BUILD)/bench$$bits/instructions.txt; \
	done
	@$(MAKE) --no-print-directory streambench
	@set -e; for arch in $(STREAMBENCH_ARCHS); do \
	  echo; echo "Stream output on $$arch (OVMF or AAVMF in the emulator)"; \
	  tools/run-in-emulator --arch $$arch --image $(BUILD)/streambench-$$arch.efi --name streambench.efi \
	    | grep -v '^qemu-system' | tee $(BUILD)/streambench-$$arch.txt; \
	done

# --- the math library's accuracy --------------------------------------------------
# Every function against MPFR on MATH_SAMPLE inputs (make check runs a smaller
# sample), and every float input of the float functions of one argument; the
# largest error of each, in ulps. MATH_THREADS at a time; a few minutes each.

MATH_SAMPLE  ?= 10000000
MATH_THREADS ?= 4

math-accuracy: deps
	@$(call CMAKE_CONFIG,host64,64)
	cmake --build $(BUILD)/host64 -j $(JOBS) --target math_accuracy
	$(BUILD)/host64/tests/math/math_accuracy --sample $(MATH_SAMPLE) --exhaustive --threads $(MATH_THREADS) $(MATH_FUNCTIONS)

# U-Boot has no UEFI Shell: there pwd.efi runs under the legacy shell stand-in.
RUN_LAUNCHER = $(if $(filter u-boot,$(FIRMWARE)),$(BUILD)/launcher-$(ARCH).efi)

# DIR as the user wrote it ($ and all, unexpanded by make when it came from the
# command line or the environment), in single quotes for the recipe's shell,
# so that every name FAT takes reaches the runner as it stands.
run_quote = '$(subst ','\'',$(1))'
RUN_DIR   = $(if $(filter command line environment%,$(origin DIR)),$(value DIR),$(DIR))

run: deps
	$(MAKE) --no-print-directory images $(RUN_LAUNCHER)
	tools/run-in-emulator --arch $(ARCH) --firmware $(FIRMWARE) --dir $(call run_quote,$(RUN_DIR)) \
	  --image $(BUILD)/pwd-$(ARCH).efi $(if $(RUN_LAUNCHER),--launcher $(RUN_LAUNCHER))

# The same disk with the firmware's UEFI Shell on this terminal, in DIR, with
# pwd.efi and the conformance application there, for commands typed by hand.
shell: deps
	$(MAKE) --no-print-directory images conformance
	tools/run-in-emulator --arch $(ARCH) --firmware $(FIRMWARE) --dir $(call run_quote,$(RUN_DIR)) \
	  --image $(BUILD)/pwd-$(ARCH).efi \
	  --add $(call run_quote,$(BUILD)/conformance-$(ARCH).efi=$(RUN_DIR)/conformance.efi) --interactive

clean:
	rm -rf $(BUILD)
