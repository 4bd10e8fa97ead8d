# SPDX-License-Identifier: MIT
# The parts a bare configure may leave out: each is ON, OFF or AUTO. AUTO builds the part where
# what it needs is found; ON requires that and stops the configure otherwise, so a preset that asks
# for a part never silently goes without it. bresenham_report_parts prints one line naming the
# parts left out and why.

# bresenham_part(VAR DESCRIPTION [DEFAULT]): declares the cache setting VAR, DEFAULT (AUTO unless
# given) unless set already.
function(bresenham_part var description)
  set(default AUTO)
  if(ARGC GREATER 2)
    set(default ${ARGV2})
  endif()
  set(${var} ${default} CACHE STRING "${description}: ON, OFF or AUTO (where what it needs is found)")
  set_property(CACHE ${var} PROPERTY STRINGS AUTO ON OFF)
endfunction()

# bresenham_part_wanted(VAR RESULT): RESULT is true unless VAR is off, so the look-ups of a part
# left off are skipped.
function(bresenham_part_wanted var result)
  string(TOUPPER "${${var}}" setting)
  if(setting STREQUAL "AUTO" OR ${var})
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# bresenham_decide_part(VAR NAME MISSING): sets VAR to ON or OFF in the caller from its setting
# and MISSING, what was not found (empty when everything was).
function(bresenham_decide_part var name missing)
  string(TOUPPER "${${var}}" setting)
  if(setting STREQUAL "AUTO")
    if(missing)
      set_property(GLOBAL APPEND PROPERTY BRESENHAM_PARTS_OFF "${name} (${missing})")
      set(${var} OFF PARENT_SCOPE)
    else()
      set(${var} ON PARENT_SCOPE)
    endif()
  elseif(${var})
    if(missing)
      message(FATAL_ERROR "${var} is ON but ${missing}: install it, or configure with "
                          "-D${var}=AUTO or OFF")
    endif()
    set(${var} ON PARENT_SCOPE)
  else()
    set_property(GLOBAL APPEND PROPERTY BRESENHAM_PARTS_OFF "${name} (${var}=OFF)")
    set(${var} OFF PARENT_SCOPE)
  endif()
endfunction()

function(bresenham_report_parts)
  get_property(parts_off GLOBAL PROPERTY BRESENHAM_PARTS_OFF)
  if(parts_off)
    list(JOIN parts_off "; " line)
    message(STATUS "Optional parts off: ${line}")
  else()
    message(STATUS
      "Every optional part is built: tests, benchmark, GStreamer element, Python module, fuzzers")
  endif()
endfunction()
