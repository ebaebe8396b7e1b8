# TALLYVERSE_STATIC_RUNTIME: the programs carry the parts of libstdc++ and
# libgcc they use, and the linker drops every unused function and datum.
# Most of a short run's time is the dynamic linker relocating libstdc++ (an
# empty C++ main costs about 1.7 M instructions); linked in and trimmed, a
# run starts in a fraction of that. The C library stays shared. A
# distribution turns this off so that its libstdc++ updates reach the
# programs.
if(TALLYVERSE_STATIC_RUNTIME)
  add_compile_options(-ffunction-sections -fdata-sections)
endif()

# tallyverse_static_runtime(program...): the link of the installed programs
# (the tests and benchmarks keep the shared libraries their GoogleTest and
# Google Benchmark were built against).
function(tallyverse_static_runtime)
  if(NOT TALLYVERSE_STATIC_RUNTIME)
    return()
  endif()
  foreach(program IN LISTS ARGN)
    target_link_options(${program} PRIVATE
      -static-libstdc++ -static-libgcc -Wl,--gc-sections -Wl,-O1)
  endforeach()
endfunction()
