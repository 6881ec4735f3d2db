# The sources the build generates with zurg_pack, the same for the desktop and the web build:
# the machine's ROM character set and the reader's load image with its layout header.
#
#   zurg_generated_sources(PACK <tool> DEPENDS <targets or files> OUT <dir>)
#
# sets, in the caller's scope, ZURG_ROM_FONT_CPP (the character set's C++ source),
# ZURG_IMAGE_DIR (the folder of image.cpp, image_layout.h, image.map and image.json, the articles
# and counts for the tests outside C++) and ZURG_IMAGE_CPP.
# Uses ZURG_ROM_FONT and ZURG_CONTENT_DIR.
function(zurg_generated_sources)
  cmake_parse_arguments(GEN "" "PACK;OUT" "DEPENDS" ${ARGN})
  set(font_cpp ${GEN_OUT}/rom_font_data.cpp)
  add_custom_command(
    OUTPUT ${font_cpp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${GEN_OUT}
    COMMAND ${GEN_PACK} font ${ZURG_ROM_FONT} ${font_cpp} kRomFont8x16
    DEPENDS ${GEN_DEPENDS} ${ZURG_ROM_FONT}
    COMMENT "Compiling the machine's character set")
  set(image_dir ${GEN_OUT}/image)
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${ZURG_CONTENT_DIR}/*.txt)
  add_custom_command(
    OUTPUT ${image_dir}/image.cpp ${image_dir}/image_layout.h ${image_dir}/image.map ${image_dir}/image.json
    COMMAND ${CMAKE_COMMAND} -E make_directory ${image_dir}
    COMMAND ${GEN_PACK} content ${ZURG_CONTENT_DIR} ${image_dir}
    DEPENDS ${GEN_DEPENDS} ${content_files}
    COMMENT "Packing and checking the issue's content")
  set(ZURG_ROM_FONT_CPP ${font_cpp} PARENT_SCOPE)
  set(ZURG_IMAGE_DIR ${image_dir} PARENT_SCOPE)
  set(ZURG_IMAGE_CPP ${image_dir}/image.cpp PARENT_SCOPE)
endfunction()
