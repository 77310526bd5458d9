# tesmo.mk: converts art with tesmo in a GNU make build.
#
#   include /usr/share/tesmo/tesmo.mk
#   ART := $(call tesmo_assets,$(wildcard art/*.qcg art/*.qcl art/*.qce))
#   LEVELS := $(call tesmo_assets,$(wildcard levels/*.qsc),build/levels)
#   all: $(ART) $(LEVELS)
#
# $(call tesmo_assets,<inputs>[,<folder>]) makes a rule for each input and
# gives the list of outputs: beside each input, or in <folder> when one is
# named, under the name tesmo gives it (hero.v2.qcg -> hero.chr, boss.v2.qce ->
# boss.v2.anm). Call it where its result is expanded at once, as with := above.
# Each output is made by one run of `tesmo -q -o <output> -- <input>`, again
# when its input or tesmo changes, or when it is missing. When tesmo fails
# (exit status not 0), the build fails with tesmo's line on standard error
# and leaves no output for that input. Including this file sets
# .DELETE_ON_ERROR for the whole makefile.
#
# $(call tesmo_output_name,<input>) is the file name of the output alone.
#
# TESMO is the tesmo to run; by default the one installed with this file.
# Like make itself, names must not hold spaces; nor may they hold quotes,
# "%" or ":".

ifndef _tesmo_mk_included
_tesmo_mk_included := 1

_tesmo_prefix := $(abspath $(dir $(lastword $(MAKEFILE_LIST)))../..)
TESMO ?= $(_tesmo_prefix)/bin/tesmo$(if $(filter Windows_NT,$(OS)),.exe)

# tesmo's naming rule: the converter is the first of .qsc, .qcg, .qcl, .qce
# found anywhere in the file name; the name is cut at its first "." (for a cell
# file at its first ".qce") and given the output's extension.
tesmo_output_name = $(call _tesmo_name,$(notdir $(1)))
_tesmo_name = $(strip \
  $(if $(findstring .qsc,$(1)),$(call _tesmo_cut,.,$(1)).scn, \
  $(if $(findstring .qcg,$(1)),$(call _tesmo_cut,.,$(1)).chr, \
  $(if $(findstring .qcl,$(1)),$(call _tesmo_cut,.,$(1)).pal, \
  $(if $(findstring .qce,$(1)),$(call _tesmo_cut,.qce,$(1)).anm)))))
# $(call _tesmo_cut,<text>,<name>): <name> up to the first <text>. The x in
# front keeps an empty part when the name begins with <text>.
_tesmo_cut = $(patsubst x%,%,$(firstword $(subst $(1), ,x$(2))))

_tesmo_outputs :=
_tesmo_folders :=

# Each recipe removes its output when tesmo fails. For one that fails without
# getting that far (its shell killed, say), make removes a target that the
# recipe changed, such as the shortened .anm of a cell file with a missing
# block. GNU make knows this for the whole makefile only, not for some of its
# targets.
.DELETE_ON_ERROR:

tesmo_assets = $(strip $(foreach _tesmo_input,$(1),$(call _tesmo_add,$(_tesmo_input),$(call _tesmo_output,$(_tesmo_input),$(2)),$(2))))

# $(call _tesmo_output,<input>,<folder>): the output's path.
_tesmo_output = $(if $(call tesmo_output_name,$(1)),,$(error tesmo.mk: $(1) is no kind of file that tesmo converts (its name holds none of .qsc, .qcg, .qcl, .qce)))$(patsubst ./%,%,$(if $(2),$(patsubst %/,%,$(2))/,$(dir $(1)))$(call tesmo_output_name,$(1)))

# $(call _tesmo_add,<input>,<output>,<folder>): makes the rule, gives <output>.
# The rule must not become the makefile's default goal: that stays as it was,
# or, if none was set yet, goes to the next target the makefile names.
_tesmo_add = $(if $(filter $(2),$(_tesmo_outputs)),$(error tesmo.mk: $(1) would be converted to $(2), which another input already gives; convert one of them into another folder))$(eval _tesmo_outputs += $(2))$(eval _tesmo_goal := $(.DEFAULT_GOAL))$(eval $(call _tesmo_rule,$(1),$(2),$(if $(3),$(patsubst %/,%,$(dir $(2))))))$(eval .DEFAULT_GOAL := $(_tesmo_goal))$(2)

# $(call _tesmo_rule,<input>,<output>,<folder>): tesmo alone when it succeeds;
# when it fails, its line "tesmo: <input>: <reason>" is in the log and the
# output goes, an earlier one too. A folder of outputs is made once, before
# its first conversion (an order-only prerequisite). "--" keeps an input whose
# name begins with "-" from being taken for an option.
define _tesmo_rule
$(2): $(1) $$(wildcard $$(TESMO)) $(if $(3),| $(3))
	@$$(info Converting $(1) with tesmo)$$(TESMO) -q -o '$(2)' -- '$(1)' || { rm -f '$(2)'; exit 1; }
$(if $(3),$(if $(filter $(3),$(_tesmo_folders)),,$(call _tesmo_folder,$(3))))
endef

define _tesmo_folder
$(eval _tesmo_folders += $(1))
$(1):
	@mkdir -p '$(1)'
endef

endif
