# burndeck_compile_catalogs(DOMAIN OUT_VAR CATALOG...): each LANG.po compiled (msgfmt --check) into
# <build>/share/locale/LANG/LC_MESSAGES/DOMAIN.mo, where the programs in <build>/bin look, and
# installed under share/locale as the package puts them; OUT_VAR gets the compiled files.
function(burndeck_compile_catalogs domain out_var)
  find_package(Gettext REQUIRED)
  set(compiled)
  foreach(po ${ARGN})
    get_filename_component(lang ${po} NAME_WE)
    set(dir ${CMAKE_BINARY_DIR}/share/locale/${lang}/LC_MESSAGES)
    set(mo ${dir}/${domain}.mo)
    add_custom_command(OUTPUT ${mo}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${GETTEXT_MSGFMT_EXECUTABLE} --check --output-file=${mo} ${po}
      DEPENDS ${po} COMMENT "Compiling the ${lang} catalog of ${domain}" VERBATIM)
    list(APPEND compiled ${mo})
    install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
  endforeach()
  set(${out_var} ${compiled} PARENT_SCOPE)
endfunction()
