# The kit's three fonts, generated at build time from Debian's bitmap fonts through
# FreeType: misc-fixed 6x9 and 6x13 bold (xfonts-base), Terminus bold 8x16
# (xfonts-terminus) set in a 19-pixel line.
find_package(Freetype REQUIRED)

set(arb_font_dirs /usr/share/fonts/X11/misc)
function(arb_find_font var file package)
  find_file(${var} ${file} PATHS ${arb_font_dirs} NO_DEFAULT_PATH)
  if(NOT ${var})
    message(FATAL_ERROR "The font ${file} is missing: install the Debian package ${package} (tools/install-deps.sh).")
  endif()
endfunction()
arb_find_font(ARB_FONT_6X9 6x9-ISO8859-1.pcf.gz xfonts-base)
arb_find_font(ARB_FONT_6X13B 6x13B-ISO8859-1.pcf.gz xfonts-base)
arb_find_font(ARB_FONT_TER16B ter-u16b_iso-8859-1.pcf.gz xfonts-terminus)

add_executable(guikit_fontgen ${CMAKE_CURRENT_LIST_DIR}/fontgen/fontgen.cpp)
arb_target_options(guikit_fontgen)
target_link_libraries(guikit_fontgen PRIVATE Freetype::Freetype)

set(arb_fonts_cpp ${CMAKE_CURRENT_BINARY_DIR}/guikit_fonts.cpp)
add_custom_command(
  OUTPUT ${arb_fonts_cpp}
  COMMAND guikit_fontgen ${arb_fonts_cpp}
          GUI_Font6x9 GUI_Font6x9 ${ARB_FONT_6X9} 0 0
          GUI_Font13B_ASCII GUI_Font13B_ASCII ${ARB_FONT_6X13B} 0 0
          GUI_FontFixedsys19B_ASCII GUI_FontFixedsys19B_ASCII ${ARB_FONT_TER16B} 2 1
  DEPENDS guikit_fontgen ${ARB_FONT_6X9} ${ARB_FONT_6X13B} ${ARB_FONT_TER16B}
  COMMENT "Generating the GUI kit's fonts"
  VERBATIM)
target_sources(arb_guikit PRIVATE ${arb_fonts_cpp})
