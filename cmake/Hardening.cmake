# The hardening Debian builds its packages with, for optimised builds of the programs
# that ship: checked string and memory functions, and a read-only relocation table
# bound at start-up. The sanitizer build goes without (it checks more itself).
if(NOT ZELT_SANITIZE AND NOT WIN32)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
