# kit.mk: builds a UEFI Shell application on the rt runtime with the compiler,
# linker and flags of pwd.efi, and checks the image as pwd.efi is checked. An
# application's Makefile names the application and its sources, then includes
# this file:
#
#   NAME    := hello
#   SOURCES := hello.c
#   KIT     ?= /path/to/the/kit
#   include $(KIT)/kit.mk
#
# SOURCES may list .c files (C17) and .cpp files (C++20; C++17 and later with
# -std in CXXFLAGS) together. CPPFLAGS, CFLAGS and CXXFLAGS set before the
# include come after the kit's own flags on every compile.
#
#   make [ARCH=ia32|x64|aa64]  BUILD/NAME-ARCH.efi (every architecture without ARCH)
#   make run [ARCH=...]        starts it under the firmware's UEFI Shell in QEMU and
#                              shows its output and status (ARCH defaults to ia32);
#                              ARGS are its arguments, FILES host files put beside
#                              it on the disk, DIR the directory it runs in
#   make shell [ARCH=...]      the same disk with the shell on this terminal
#   make clean
#
# BUILD (default build) is where the objects, images and link maps go; V=1
# shows the command lines. RT_GENERAL_REGS_ONLY := 1 compiles an application
# that uses no floating point for the general registers only, which leaves the
# floating-point set-up out of its image (a use of float is then an error).

RT_KIT := $(patsubst %/,%,$(dir $(lastword $(MAKEFILE_LIST))))
include $(RT_KIT)/toolchain.mk

BUILD ?= build
DIR   ?= /EFI/Tools
V     ?= 0
RT_Q  := $(if $(filter 1,$(V)),,@)

.DEFAULT_GOAL := all
.PHONY: all run shell clean

# --- what the application's Makefile must say -------------------------------

RT_BUILDING := $(filter-out clean,$(or $(MAKECMDGOALS),all))
ifneq ($(RT_BUILDING),)
ifeq ($(strip $(NAME)),)
$(error the application's Makefile sets no NAME: set NAME to the application's name before it includes kit.mk)
endif
ifneq ($(words $(NAME))$(findstring /,$(NAME)),1)
$(error NAME '$(NAME)' is not one plain word: it names the image, $(firstword $(NAME))-ARCH.efi)
endif
ifeq ($(strip $(SOURCES)),)
$(error the Makefile of $(NAME) names no SOURCES: set SOURCES to its .c and .cpp files before it includes kit.mk)
endif
ifneq ($(filter-out %.c %.cpp,$(SOURCES)),)
$(error SOURCES of $(NAME) hold $(filter-out %.c %.cpp,$(SOURCES)): the kit compiles .c (C17) and .cpp (C++) sources)
endif
ifneq ($(filter-out $(wildcard $(SOURCES)),$(SOURCES)),)
$(error SOURCES of $(NAME) name $(filter-out $(wildcard $(SOURCES)),$(SOURCES)), which $(CURDIR) does not hold)
endif
endif

rt_empty :=
rt_space := $(rt_empty) $(rt_empty)
rt_comma := ,
RT_ARCH_LIST := $(subst $(rt_space),$(rt_comma)$(rt_space),$(strip $(RT_ARCHS)))
RT_APP_ARCHS := $(or $(ARCH),$(RT_ARCHS))
RT_RUN_ARCH  := $(or $(ARCH),ia32)
ifneq ($(RT_BUILDING),)
$(foreach arch,$(RT_APP_ARCHS),$(if $(filter $(arch),$(RT_ARCHS)),,\
  $(error ARCH=$(arch) is not an architecture of the kit, which builds for $(RT_ARCH_LIST))))
$(foreach arch,$(RT_APP_ARCHS),$(if $(wildcard $(RT_KIT)/lib/$(arch)/rt.lib),,\
  $(error $(RT_KIT) holds no runtime library for $(arch) (lib/$(arch)/rt.lib): KIT must name a kit that make kit built)))
$(foreach tool,$(CLANG) $(LLD_LINK) $(LLVM_NM),$(if $(shell command -v $(tool)),,\
  $(error $(tool) is not installed (Debian packages clang, lld and llvm))))
endif
ifneq ($(filter run shell,$(MAKECMDGOALS)),)
ifneq ($(words $(RT_RUN_ARCH)),1)
$(error make run and make shell take one ARCH, not '$(RT_RUN_ARCH)')
endif
endif

# --- compile, link, check ----------------------------------------------------

rt_image = $(BUILD)/$(NAME)-$(1).efi
rt_objects = $(patsubst %.c,$(BUILD)/obj-$(NAME)-$(1)/%.c.o,$(SOURCES:%.cpp=$(BUILD)/obj-$(NAME)-$(1)/%.o))
rt_no_main = no source of $(NAME) defines main (int main(void) or int main(int argc, char *argv[])), \
  nor rt::main(UINTN Argc, CHAR16** Argv): the runtime calls one of them
# The objects of $(1) define one of the entries under its name on architecture $(2).
rt_defines_main = $(shell $(LLVM_NM) --defined-only --extern-only --format=just-symbols $(1) 2>/dev/null \
  | grep -m1 -xF -e '$(RT_MAIN_$(2))' -e '$(RT_C_MAIN_$(2))')

rt_general_regs = $(filter 1,$(RT_GENERAL_REGS_ONLY))
rt_general_regs_form = $(if $(rt_general_regs),$(filter-out -msse2 -mfpmath=sse,$(1)) -mgeneral-regs-only,$(1))
rt_app_cxx = $(call rt_general_regs_form,$(call rt_app_compile_cxx,$(1)))
rt_app_c = $(call rt_general_regs_form,$(call rt_app_compile_c,$(1)))
rt_app_ldflags = $(RT_LDFLAGS)$(if $(rt_general_regs),, $(RT_APP_LDFLAGS_$(1)))

define rt_app_rules
$(BUILD)/obj-$(NAME)-$(1)/%.o: %.cpp $(RT_KIT)/toolchain.mk
	@mkdir -p $$(@D)
	@echo "  CXX   $(1) $$<"
	$(RT_Q)$(call rt_app_cxx,$(1)) -I$(RT_KIT)/include $$(CPPFLAGS) $$(CXXFLAGS) -MMD -MP -c $$< -o $$@

$(BUILD)/obj-$(NAME)-$(1)/%.c.o: %.c $(RT_KIT)/toolchain.mk
	@mkdir -p $$(@D)
	@echo "  CC    $(1) $$<"
	$(RT_Q)$(call rt_app_c,$(1)) -I$(RT_KIT)/include $$(CPPFLAGS) $$(CFLAGS) -MMD -MP -c $$< -o $$@

# The entry is looked for before the link, so that its absence is said in one
# line; a failed image check leaves no image behind.
$(call rt_image,$(1)): $(call rt_objects,$(1)) $(RT_KIT)/lib/$(1)/rt.lib
	$$(if $$(call rt_defines_main,$(call rt_objects,$(1)),$(1)),,$$(error $$(rt_no_main)))
	@echo "  LINK  $$@"
	$(RT_Q)$(LLD_LINK) $(call rt_app_ldflags,$(1)) /machine:$(RT_MACHINE_$(1)) /map:$$(@:.efi=.map) /out:$$@ \
	  $(call rt_objects,$(1)) $(RT_KIT)/lib/$(1)/rt.lib
	$(RT_Q)$(RT_KIT)/tools/check-image --arch $(1) $$@ || { rm -f $$@; exit 1; }

-include $(patsubst %.o,%.d,$(call rt_objects,$(1)))
endef
$(foreach arch,$(sort $(filter $(RT_ARCHS),$(RT_APP_ARCHS) $(RT_RUN_ARCH))),$(eval $(call rt_app_rules,$(arch))))

all: $(foreach arch,$(RT_APP_ARCHS),$(call rt_image,$(arch)))

# --- the emulator ------------------------------------------------------------

# DIR as the user wrote it ($ and all: make leaves a value from the command line
# or the environment unexpanded here), in single quotes for the recipe's shell.
rt_quote = '$(subst ','\'',$(1))'
rt_dir = $(if $(filter command line environment%,$(origin DIR)),$(value DIR),$(DIR))
rt_run = $(RT_KIT)/tools/run-in-emulator --arch $(RT_RUN_ARCH) --image $(call rt_image,$(RT_RUN_ARCH)) \
  --name $(NAME).efi --dir $(call rt_quote,$(rt_dir)) \
  $(foreach file,$(FILES),--add $(call rt_quote,$(file)=$(rt_dir)/$(notdir $(file))))

run: $(call rt_image,$(RT_RUN_ARCH))
	$(rt_run) --errors $(if $(ARGS),--args $(call rt_quote,$(ARGS)))

shell: $(call rt_image,$(RT_RUN_ARCH))
	$(rt_run) --interactive

clean:
	rm -rf $(BUILD)/obj-$(NAME)-* $(BUILD)/$(NAME)-*.efi $(BUILD)/$(NAME)-*.map
