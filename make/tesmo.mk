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
# An output is remade when its input or tesmo changes, or when it is missing.
# A conversion that is not whole fails the build, shows tesmo's messages and
# leaves no output for that input.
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

# The completion line of each kind, printed only when the output was written whole.
_tesmo_done.chr := qcg -> chr
_tesmo_done.pal := qcl -> pal
_tesmo_done.scn := qsc -> scn
_tesmo_done.anm := qce -> anm

_tesmo_outputs :=

tesmo_assets = $(strip $(foreach _tesmo_input,$(1),$(call _tesmo_add,$(_tesmo_input),$(call _tesmo_output,$(_tesmo_input),$(2)),$(2))))

# $(call _tesmo_output,<input>,<folder>): the output's path.
_tesmo_output = $(if $(call tesmo_output_name,$(1)),,$(error tesmo.mk: $(1) is no kind of file that tesmo converts (its name holds none of .qsc, .qcg, .qcl, .qce)))$(patsubst ./%,%,$(if $(2),$(patsubst %/,%,$(2))/,$(dir $(1)))$(call tesmo_output_name,$(1)))

# $(call _tesmo_add,<input>,<output>,<folder>): makes the rule, gives <output>.
# The rule must not become the makefile's default goal: that stays as it was,
# or, if none was set yet, goes to the next target the makefile names.
_tesmo_add = $(if $(filter $(2),$(_tesmo_outputs)),$(error tesmo.mk: $(1) would be converted to $(2), which another input already gives; convert one of them into another folder))$(eval _tesmo_outputs += $(2))$(eval _tesmo_goal := $(.DEFAULT_GOAL))$(eval $(call _tesmo_rule,$(1),$(2),$(3)))$(eval .DEFAULT_GOAL := $(_tesmo_goal))$(2)

define _tesmo_rule
$(2): $(1) $$(wildcard $$(TESMO))
	@$$(call _tesmo_run,$(1),$(2),$(if $(3),$(patsubst -%,./-%,$(dir $(2)).tesmo-$(notdir $(2)))))
endef

# $(call _tesmo_run,<input>,<output>,<stage>): the recipe. Without a stage
# tesmo writes beside the input, which is where the output goes. With one, a
# copy of the input is converted in the stage folder and the output moved out.
# The folder part given to tesmo keeps a name beginning with "-" from being
# taken for a switch.
_tesmo_run = echo 'Converting $(1) with tesmo'; \
  input='$(dir $(1))$(notdir $(1))'; output='$(2)'; made="$$output"; log="$$output.tesmo-log"; \
  rm -f "$$output"; \
  $(if $(3),stage='$(3)'; rm -rf "$$stage"; mkdir -p "$$stage" && cp "$$input" "$$stage/" || exit 1; \
    input="$$stage/$(notdir $(1))"; made="$$stage/$(notdir $(2))"; log="$$stage/log";) \
  $(TESMO) "$$input" >"$$log" 2>"$$log.err"; \
  if [ ! -s "$$log.err" ] && grep -q '$(_tesmo_done$(suffix $(2)))' "$$log" && [ -f "$$made" ]; then \
    $(if $(3),mv -f "$$made" "$$output" && { rm -rf "$$stage"; exit 0; },rm -f "$$log" "$$log.err"; exit 0); \
  fi; \
  echo "tesmo.mk: $(1): not converted; no $(2) is left. tesmo's messages:" >&2; \
  if command -v iconv >/dev/null 2>&1; then iconv -f CP932 -t UTF-8 "$$log" >&2; else cat "$$log" >&2; fi; \
  if [ -n "$$(tail -c 1 "$$log")" ]; then echo >&2; fi; \
  cat "$$log.err" >&2; \
  rm -f "$$made" "$$output" "$$log" "$$log.err"; $(if $(3),rm -rf "$$stage";) exit 1

endif
