# Copies the page's index.html and, when there is a zurg02.exe, the executable beside it; without
# one, the page's download link is left out. The page names VERSION (cmake/version.cmake) in its
# head. cmake -DIN= -DOUT= -DEXE= -DEXE_OUT= -DVERSION= -P dos_download.cmake
file(READ ${IN} page)
string(REPLACE "@ZURG_VERSION@" "${VERSION}" page "${page}")
if(EXE)
  if(NOT EXISTS ${EXE})
    message(FATAL_ERROR "the page: ${EXE} is missing")
  endif()
  file(COPY_FILE ${EXE} ${EXE_OUT})
  file(SIZE ${EXE} size)
  message(STATUS "page offers zurg02.exe: ${size} bytes (a download, not counted in the page's size)")
else()
  string(REGEX REPLACE "<a id=\"dos-download\"[^\n]*\n" "" page "${page}")
  file(REMOVE ${EXE_OUT})
endif()
file(WRITE ${OUT} "${page}")
