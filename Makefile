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
CLANG      ?= clang
LLD_LINK   ?= lld-link

PRODUCT_DIRS := base entry shell print libc time
PRODUCT_SRCS := $(sort $(wildcard $(addsuffix /*.cpp,$(PRODUCT_DIRS))))

# No floating-point or vector register is ever used: IA32 and X64 firmware need
# not have set up SSE. AArch64 firmware does enable FP and SIMD, but the rule
# holds there too: the code has no floating point, and vector copies would buy
# nothing (measured: the AArch64 image is no larger for the rule).
IMAGE_CXXFLAGS := -std=c++20 -ffreestanding -nostdlibinc -fno-exceptions -fno-rtti \
  -fno-stack-protector -mno-stack-arg-probe -mgeneral-regs-only -fno-asynchronous-unwind-tables \
  -ffunction-sections -fdata-sections -Oz -Wall -Wextra -Werror -DRT_IMAGE_BUILD -I.
IMAGE_LDFLAGS := /subsystem:efi_application /entry:ImageEntry /nodefaultlib /opt:ref \
  /dynamicbase /nxcompat /merge:.rdata=.text

# The architectures, each with its clang target and flags of its own. X64
# firmware may take interrupts on the running stack, so nothing lives below it.
# AArch64: no access relies on the firmware having turned alignment checking
# off, and every static stays a symbol of its own (no merged globals), so that
# the link map names what the image holds.
ARCHS       := ia32 x64 aa64
TARGET_ia32 := i686-unknown-windows
TARGET_x64  := x86_64-unknown-windows
TARGET_aa64 := aarch64-unknown-windows
EXTRA_x64   := -mno-red-zone
EXTRA_aa64  := -mstrict-align -mno-global-merge

.PHONY: all images sign sizes launchers check secure-boot run shell bench fuzz fuzz-build fuzz-run deps host32 host64 clean
.DEFAULT_GOAL := images
all: images

deps:
	@tools/ensure-packages

# --- images -----------------------------------------------------------------

define image_rules
$(BUILD)/obj-$(1)/%.o: %.cpp Makefile
	@mkdir -p $$(dir $$@)
	@echo "  CXX $(1) $$<"
	$(Q)$(CLANG) --target=$(TARGET_$(1)) $(EXTRA_$(1)) $(IMAGE_CXXFLAGS) -MMD -MP -c $$< -o $$@

$(BUILD)/pwd-$(1).efi: $(PRODUCT_SRCS:%.cpp=$(BUILD)/obj-$(1)/%.o)
	@echo "  LINK $$@"
	$(Q)$(LLD_LINK) $(IMAGE_LDFLAGS) /map:$(BUILD)/pwd-$(1).map /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call image_rules,$(arch))))
-include $(shell find $(BUILD) -name '*.d' -path '*/obj-*' 2>/dev/null)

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
  tests/launcher/capture.o tests/launcher/text.o base/base.o base/intrinsics.o
ECHO_OBJS := tests/launcher/echo_child.o base/intrinsics.o
TEST_LDFLAGS := $(filter-out /entry:%,$(IMAGE_LDFLAGS))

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
ENROL_OBJS := tests/enrol/enrol.o base/base.o base/intrinsics.o

define enrol_rules
$(BUILD)/enrol-$(1).efi: $(ENROL_OBJS:%=$(BUILD)/obj-$(1)/%)
	$(LLD_LINK) $(TEST_LDFLAGS) /entry:EnrolEntry /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call enrol_rules,$(arch))))

enrol: $(ARCHS:%=$(BUILD)/enrol-%.efi)

# --- the conformance application (test code) ---------------------------------
# The product runtime with the conformance checks' own main in place of the
# application's (tests/conformance): build/conformance-<arch>.efi.

.PHONY: conformance
CONFORMANCE_OBJS := $(filter-out entry/app_main.o,$(PRODUCT_SRCS:%.cpp=%.o)) \
  $(patsubst %.cpp,%.o,$(sort $(filter-out %_test.cpp,$(wildcard tests/conformance/*.cpp))))

define conformance_rules
$(BUILD)/conformance-$(1).efi: $(CONFORMANCE_OBJS:%=$(BUILD)/obj-$(1)/%)
	$(LLD_LINK) $(IMAGE_LDFLAGS) /out:$$@ $$^
endef
$(foreach arch,$(ARCHS),$(eval $(call conformance_rules,$(arch))))

conformance: $(foreach arch,$(ARCHS),$(BUILD)/conformance-$(arch).efi)

# --- host builds and tests ------------------------------------------------------

CMAKE_CONFIG = cmake -S . -B $(BUILD)/$(1) -DCMAKE_BUILD_TYPE=Debug -DRT_HOST_BITS=$(2) \
  -DRT_IMAGE_DIR=$(CURDIR)/$(BUILD) >/dev/null

host32 host64: deps
	@$(call CMAKE_CONFIG,$@,$(@:host%=%))
	cmake --build $(BUILD)/$@ -j $(JOBS)

# The fault sweeps print one "sweep: ..." line each into the test logs; check
# shows them all at the end.
check: deps
	$(MAKE) --no-print-directory images launchers enrol
	$(MAKE) --no-print-directory conformance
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

# U-Boot has no UEFI Shell: there pwd.efi runs under the legacy shell stand-in.
RUN_LAUNCHER = $(if $(filter u-boot,$(FIRMWARE)),$(BUILD)/launcher-$(ARCH).efi)

run: deps
	$(MAKE) --no-print-directory images $(RUN_LAUNCHER)
	tools/run-in-emulator --arch $(ARCH) --firmware $(FIRMWARE) --dir '$(DIR)' \
	  --image $(BUILD)/pwd-$(ARCH).efi $(if $(RUN_LAUNCHER),--launcher $(RUN_LAUNCHER))

# The same disk with the firmware's UEFI Shell on this terminal, in DIR, with
# pwd.efi and the conformance application there, for commands typed by hand.
shell: deps
	$(MAKE) --no-print-directory images conformance
	tools/run-in-emulator --arch $(ARCH) --firmware $(FIRMWARE) --dir '$(DIR)' \
	  --image $(BUILD)/pwd-$(ARCH).efi \
	  --add '$(BUILD)/conformance-$(ARCH).efi=$(DIR)/conformance.efi' --interactive

clean:
	rm -rf $(BUILD)
