# Writes the web build's service worker with a version: the release's, then one taken from the
# content of every file it keeps, so a build that changes any of them replaces the copy browsers
# kept.
#   cmake -DDIR=<web build folder> -DTEMPLATE=<sw.js.in> -DRELEASE=<version> -P web_version.cmake
set(content "")
foreach(file index.html start.js first.js page.js kerrowind.css kerrowind.js kerrowind.wasm manifest.webmanifest
             kerrowind-48.png kerrowind-192.png kerrowind-512.png)
  file(SHA256 "${DIR}/${file}" hash)
  string(APPEND content "${file} ${hash}\n")
endforeach()
string(SHA256 version "${content}")
string(SUBSTRING "${version}" 0 16 content_version)
set(KERROWIND_WEB_VERSION "${RELEASE}-${content_version}")
configure_file("${TEMPLATE}" "${DIR}/sw.js" @ONLY)
