# The release as NEWS.md tells it. Its top entry, "## VERSION — YYYY-MM-DD",
# is the release being built: its version must be project(VERSION), and its
# date is the release date that the manual pages' .TH lines carry
# (TALLYVERSE_RELEASE_DATE). The Debian changelog is written from the same
# entries (tallyverse_debian_changelog below), so the news is told once. A
# second release on one day gives its time of day too, "YYYY-MM-DD HH:MM"
# (UTC), so that its changelog entry comes after the first's.

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS.md)

# NEWS.md as a CMake list of its lines; a ";" in the text is kept as the
# byte 0x1A so that it does not split a line.
file(READ ${PROJECT_SOURCE_DIR}/NEWS.md news_text)
string(ASCII 26 news_semicolon)
string(REPLACE ";" "${news_semicolon}" news_text "${news_text}")
string(REPLACE "\n" ";" news_lines "${news_text}")

set(news_heading
    "^## ([0-9]+\\.[0-9]+\\.[0-9]+) — ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])( ([0-2][0-9]:[0-5][0-9]))?$")
set(TALLYVERSE_RELEASE_DATE "")
foreach(line IN LISTS news_lines)
  if(line MATCHES "${news_heading}")
    if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR "NEWS.md's top entry is release ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}: "
                          "write the news of ${PROJECT_VERSION} at the top of NEWS.md")
    endif()
    set(TALLYVERSE_RELEASE_DATE "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
    break()
  endif()
endforeach()
if(NOT TALLYVERSE_RELEASE_DATE)
  message(FATAL_ERROR "NEWS.md has no entry \"## ${PROJECT_VERSION} — YYYY-MM-DD\"")
endif()

# "Fri, 25 Dec 2026 00:00:00 +0000" for YEAR MONTH DAY and the time of day
# HH:MM, or midnight where it is empty (the weekday by Zeller's congruence,
# 0 = Saturday).
function(news_rfc2822_date year month day time out)
  math(EXPR m "${month}")
  math(EXPR y "${year}")
  math(EXPR d "${day}")
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${d} + (13 * (${m} + 1)) / 5 + ${y} % 100 + (${y} % 100) / 4 + (${y} / 100) / 4 + 5 * (${y} / 100)) % 7")
  set(weekdays Sat Sun Mon Tue Wed Thu Fri)
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${month} - 1")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET months ${month_index} month_name)
  if(NOT time)
    set(time "00:00")
  endif()
  set(${out} "${weekday_name}, ${day} ${month_name} ${year} ${time}:00 +0000" PARENT_SCOPE)
endfunction()

# tallyverse_debian_changelog(PACKAGE MAINTAINER FILE): every entry of
# NEWS.md as a Debian changelog entry (debian/changelog's format, as
# dpkg-parsechangelog reads it), newest first as in NEWS.md. A paragraph or
# a "- " item becomes a "  * " item, its further lines indented under it.
function(tallyverse_debian_changelog package maintainer file)
  set(changelog "")
  set(version "")
  set(in_entry FALSE)
  foreach(line IN LISTS news_lines)
    if(line MATCHES "${news_heading}")
      if(in_entry)
        string(APPEND changelog "\n\n -- ${maintainer}  ${date}\n\n")
      endif()
      set(in_entry TRUE)
      news_rfc2822_date(${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} "${CMAKE_MATCH_6}" date)
      string(APPEND changelog "${package} (${CMAKE_MATCH_1}) unstable; urgency=medium\n")
      set(item_open FALSE)
    elseif(NOT in_entry)
      continue()
    elseif(line STREQUAL "")
      set(item_open FALSE)
    elseif(line MATCHES "^- (.*)$")
      string(APPEND changelog "\n  * ${CMAKE_MATCH_1}")
      set(item_open TRUE)
    elseif(item_open)
      string(STRIP "${line}" rest)
      string(APPEND changelog "\n    ${rest}")
    else()
      string(APPEND changelog "\n  * ${line}")
      set(item_open TRUE)
    endif()
  endforeach()
  string(APPEND changelog "\n\n -- ${maintainer}  ${date}\n")
  string(REPLACE "${news_semicolon}" ";" changelog "${changelog}")
  file(WRITE ${file} "${changelog}")
endfunction()
