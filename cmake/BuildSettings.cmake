# Settings of the build, kept in one place. Change them here (or with -D at configure time).
set(DRAVIK_PRODUCT_NAME "Dravik" CACHE STRING "Product name of the version information")
set(DRAVIK_FILE_DESCRIPTION "Dravik provmjölkning med AMS" CACHE STRING "File description")
set(DRAVIK_PRODUCT_VERSION "1.00" CACHE STRING "Product version shown to the user")
set(DRAVIK_FILE_VERSION "${PROJECT_VERSION}" CACHE STRING "File version a.b.c.d")

# Addresses of the maker's services.
set(DRAVIK_DEFAULT_SERVICE_URL "https://dataservice.zun.se/dorvoservice.asmx" CACHE STRING
    "Default address of the cow-recording data service")
set(DRAVIK_FORMER_SERVICE_URL "http://www.zun.se/dorvoservice/dorvoservice.asmx" CACHE STRING
    "Former address of the data service; a settings file holding it is moved to the default")
set(DRAVIK_SERVICE_NAMESPACE "http://dataservice.zun.se/dorvoservice" CACHE STRING
    "XML namespace of the data service's operations (the SOAP action is this, \"/\" and the operation)")
set(DRAVIK_DEFAULT_WEBAPI_URL "https://api.zun.se/testmilking/" CACHE STRING
    "Default base address of the test-milking web API")

# The support contacts the send dialog names: the telephone number in the text that explains how
# to undo an earlier send, the service operator's web site and the support mail address.
set(DRAVIK_SUPPORT_PHONE "0771-10 10 10" CACHE STRING "Support telephone number named before a repeated send")
set(DRAVIK_WEBSITE_URL "https://www.zun.se" CACHE STRING "Web site of the cow-recording service operator")
set(DRAVIK_SUPPORT_MAIL "support@zun.se" CACHE STRING "Support mail address")

# Key of the legacy credential scrambling (16 ASCII characters). Only needed to read settings
# written by earlier versions; new values are stored with the per-user data protection.
set(DRAVIK_SCRAMBLE_KEY "Kx7#pQ2!vB9@mT4$" CACHE STRING "16-character key of the legacy scrambled form")

string(LENGTH "${DRAVIK_SCRAMBLE_KEY}" _keylen)
if(NOT _keylen EQUAL 16)
  message(FATAL_ERROR "DRAVIK_SCRAMBLE_KEY must have 16 characters")
endif()

string(REPLACE "." ";" _fv "${DRAVIK_FILE_VERSION}")
list(LENGTH _fv _fvlen)
if(NOT _fvlen EQUAL 4)
  message(FATAL_ERROR "DRAVIK_FILE_VERSION must be a.b.c.d")
endif()
list(GET _fv 0 DRAVIK_FILE_VERSION_MAJOR)
list(GET _fv 1 DRAVIK_FILE_VERSION_MINOR)
list(GET _fv 2 DRAVIK_FILE_VERSION_RELEASE)
list(GET _fv 3 DRAVIK_FILE_VERSION_BUILD)

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in
               ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
