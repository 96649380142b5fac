# pwd.efi: the images are built here with clang and lld-link; the host tests,
# benchmarks and fuzzers are built by CMake in build/host32 and build/host64.

BUILD      := build
ARCH       ?= ia32
DIR        ?= /EFI/Tools
JOBS       ?= $(shell nproc)
CLANG      ?= clang
LLD_LINK   ?= lld-link

PRODUCT_DIRS := base entry shell print libc time
PRODUCT_SRCS := $(sort $(wildcard $(addsuffix /*.cpp,$(PRODUCT_DIRS))))

IMAGE_CXXFLAGS := -std=c++20 -ffreestanding -nostdlibinc -fno-exceptions -fno-rtti \
  -fno-stack-protector -mno-stack-arg-probe -mgeneral-regs-only -fno-asynchronous-unwind-tables \
  -ffunction-sections -fdata-sections -Os -Wall -Wextra -Werror -DRT_IMAGE_BUILD -I.
IMAGE_LDFLAGS := /subsystem:efi_application /entry:ImageEntry /nodefaultlib /opt:ref \
  /dynamicbase /nxcompat /merge:.rdata=.text

TARGET_ia32 := i686-unknown-windows
TARGET_x64  := x86_64-unknown-windows
EXTRA_x64   := -mno-red-zone

.PHONY: all images launchers check run bench fuzz deps host32 host64 clean
.DEFAULT_GOAL := images
all: images

deps:
	@tools/ensure-packages

# --- images -----------------------------------------------------------------

define image_rules
$(BUILD)/obj-$(1)/%.o: %.cpp
	@mkdir -p $$(dir $$@)
	$(CLANG) --target=$(TARGET_$(1)) $(EXTRA_$(1)) $(IMAGE_CXXFLAGS) -MMD -MP -c $$< -o $$@

$(BUILD)/pwd-$(1).efi: $(PRODUCT_SRCS:%.cpp=$(BUILD)/obj-$(1)/%.o)
	$(LLD_LINK) $(IMAGE_LDFLAGS) /map:$(BUILD)/pwd-$(1).map /out:$$@ $$^
endef
$(foreach arch,ia32 x64,$(eval $(call image_rules,$(arch))))
-include $(shell find $(BUILD) -name '*.d' -path '*/obj-*' 2>/dev/null)

images: $(BUILD)/pwd-ia32.efi $(BUILD)/pwd-x64.efi
	@for image in $^; do printf '%-24s %6d bytes\n' "$$image" "$$(stat -c %s $$image)"; done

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
$(foreach arch,ia32 x64,$(eval $(call launcher_rules,$(arch))))

launchers: $(foreach arch,ia32 x64,$(BUILD)/launcher-$(arch).efi $(BUILD)/launcher-echo-$(arch).efi)

# --- host builds and tests ------------------------------------------------------

CMAKE_CONFIG = cmake -S . -B $(BUILD)/$(1) -DCMAKE_BUILD_TYPE=Debug -DRT_HOST_BITS=$(2) \
  -DRT_IMAGE_DIR=$(CURDIR)/$(BUILD) >/dev/null

host32 host64: deps
	@$(call CMAKE_CONFIG,$@,$(@:host%=%))
	cmake --build $(BUILD)/$@ -j $(JOBS)

check: deps
	$(MAKE) --no-print-directory images launchers
	$(MAKE) --no-print-directory host32 host64
	ctest --test-dir $(BUILD)/host64 -j $(JOBS) --output-on-failure
	ctest --test-dir $(BUILD)/host32 -j $(JOBS) --output-on-failure

run: deps
	$(MAKE) --no-print-directory images
	tools/run-in-emulator --arch $(ARCH) --dir '$(DIR)' --image $(BUILD)/pwd-$(ARCH).efi

clean:
	rm -rf $(BUILD)
