# cmake -DXGETTEXT=... -DPOT=... -DROOT=... -DVERSION=... -DKEYWORDS=... -DSOURCES=... -P extract.cmake:
# the message template from the sources. The resource tables' empty texts (fields, unnamed group
# boxes) are no messages: xgettext's warnings about them are left out, every other one is shown.
execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --add-comments=TRANSLATORS: --no-wrap
          --package-name=BurnDeck --package-version=${VERSION} --foreign-user
          ${KEYWORDS} --directory=${ROOT} --output=${POT} ${SOURCES}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
string(REGEX REPLACE "[^\n]*: warning: Empty msgid\\.  It is reserved by GNU gettext:\n[^\n]*\n[^\n]*\n" "" errors "${errors}")
if(errors)
  message("${errors}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "xgettext failed")
endif()
# Those empty texts would otherwise stand as references above the header.
file(READ ${POT} template)
string(REGEX REPLACE "(#: [^\n]*\n)+(#, fuzzy\nmsgid \"\")" "\\2" template "${template}")
file(WRITE ${POT} "${template}")
