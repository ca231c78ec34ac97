# The programs allocate through mimalloc. The settings dictionary, the pickle
# reader and the INI store build many small objects, and in profiles of their
# benchmarks glibc's malloc and free took about a fifth of the time.
# Sanitizer builds keep the sanitizer's allocator.
option(VELMORA_MIMALLOC "Link the programs with the mimalloc allocator" ON)
if(VELMORA_FUZZ OR CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(VELMORA_MIMALLOC OFF)
endif()
if(VELMORA_MIMALLOC)
  find_package(mimalloc 2 CONFIG REQUIRED)  # Debian: libmimalloc-dev
endif()

# Makes `target` (an executable) allocate through mimalloc when it is used:
# the shared library, linked even though nothing names it, comes before the
# C library, so its malloc and free serve the whole process.
function(velmora_use_allocator target)
  if(VELMORA_MIMALLOC)
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
    target_link_libraries(${target} PRIVATE mimalloc)
    target_compile_definitions(${target} PRIVATE VELMORA_MIMALLOC=1)
  endif()
endfunction()
