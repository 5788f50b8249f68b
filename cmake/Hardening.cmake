# The hardening Debian builds its own packages with, for the programs that ship
# (scripts/build.sh release turns it on): checked string and memory functions, a
# stack protector, and a read-only relocation table bound at start-up.
option(ZELT_HARDENING "Build with Debian's hardening flags (fortify, stack protector, relro, bindnow)" OFF)
if(ZELT_HARDENING AND NOT WIN32)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
