# Each library sees only the headers of its own layer and of the layers it
# links, so an include that reaches above its layer does not compile. The
# sources include "layer/name.h"; the include root of a layer is a folder in
# the build tree that holds one link, named for the layer, to its folder in
# the source tree, and a library's root passes on to whatever links it.
function(ringwell_include_root target layer)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${layer})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${layer} ${root}/${layer} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
