# The release packages, made by CPack from an installed tree (scripts/package.sh puts them in
# dist/): from the linux preset a Debian package of b64pdf-cli whose dependencies
# dpkg-shlibdeps computes from the binary, b64pdf-cli_VERSION_ARCH.deb; from a Windows preset a
# zip of B64Pdf.exe, b64pdf-cli.exe and the README, b64pdf-VERSION-win32.zip (win64 for the
# 64-bit build).
# The install step takes what is built: packaging needs only the installed targets built first,
# not the tests (scripts/package.sh builds those targets alone).
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME b64pdf)
set(CPACK_PACKAGE_VENDOR b64pdf)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recover a PDF document from a file of Base64 text")
set(CPACK_PACKAGE_CONTACT "b64pdf developers <b64pdf@invalid>")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(B64PDF_WINDOWS_NAME win32)
  else()
    set(B64PDF_WINDOWS_NAME win64)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME b64pdf-${PROJECT_VERSION}-${B64PDF_WINDOWS_NAME})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_PACKAGE_NAME b64pdf-cli)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The summary above is the first line of the package's description, this the rest.
  set(CPACK_PACKAGE_DESCRIPTION
      "b64pdf-cli decodes a file that holds a PDF document as Base64 text (a saved
mail, an API answer in JSON, a data: URI, a database dump) and writes the
document beside it under a time-stamped name, or to a path of your choice.")
endif()
include(CPack)
