# Warnings on everywhere; sanitizers for the test tree.
add_compile_options(-Wall -Wextra)

# The test tree (the one CI builds) also treats warnings as errors, so none
# creeps in; the release tree does not, so that a newer compiler's new
# warning never breaks a user's build.
if(TESSALY_SANITIZE)
  add_compile_options(-Werror)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Release pixel loops rely on the vectoriser; the sanitizer tree keeps -O1 so
# it stays quick to run.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-O3)
endif()
