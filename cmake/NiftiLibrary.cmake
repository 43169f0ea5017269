# The NIfTI library as the targets NIFTI::nifti2 (with NIFTI::znz and zlib).
# Its package's own CMake targets are used where they are sound; Debian 12's
# name /usr/lib/ for libraries installed in the multiarch folder, which fails
# their import check, so there the same targets are made from the libraries found.
if(NOT TARGET NIFTI::nifti2)
  find_package(ZLIB REQUIRED)
  find_path(NIFTI_INCLUDE_DIR nifti2_io.h PATH_SUFFIXES nifti REQUIRED)
  find_library(NIFTI_NIFTI2_LIBRARY nifti2 REQUIRED)
  find_library(NIFTI_ZNZ_LIBRARY znz REQUIRED)
  find_file(NIFTI_TARGETS_FILE NIFTITargets-none.cmake PATH_SUFFIXES share/cmake/NIFTI lib/cmake/NIFTI)
  set(config_sound FALSE)
  if(NIFTI_TARGETS_FILE)
    file(STRINGS ${NIFTI_TARGETS_FILE} locations REGEX "IMPORTED_LOCATION_NONE .*libnifti2")
    get_filename_component(prefix ${NIFTI_TARGETS_FILE} DIRECTORY)
    get_filename_component(prefix ${prefix}/../../.. ABSOLUTE)
    if(locations MATCHES "\\\${_IMPORT_PREFIX}/([^\"]+)")
      if(EXISTS ${prefix}/${CMAKE_MATCH_1})
        set(config_sound TRUE)
      endif()
    endif()
  endif()
  if(config_sound)
    find_package(NIFTI CONFIG REQUIRED)
  else()
    add_library(NIFTI::znz UNKNOWN IMPORTED)
    set_target_properties(NIFTI::znz PROPERTIES
        IMPORTED_LOCATION ${NIFTI_ZNZ_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${NIFTI_INCLUDE_DIR}
        INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
    add_library(NIFTI::nifti2 UNKNOWN IMPORTED)
    set_target_properties(NIFTI::nifti2 PROPERTIES
        IMPORTED_LOCATION ${NIFTI_NIFTI2_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${NIFTI_INCLUDE_DIR}
        INTERFACE_LINK_LIBRARIES "NIFTI::znz;m")
  endif()
endif()
