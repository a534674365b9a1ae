# Warnings on everywhere; sanitizers for the test tree.
add_compile_options(-Wall -Wextra)

if(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Release pixel loops rely on the vectoriser; the sanitizer tree keeps -O1 so
# it stays quick to run.
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  add_compile_options(-O3)
endif()
