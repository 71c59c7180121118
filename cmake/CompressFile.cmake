# Compresses one file for installing: cmake -DGZIP=... -DSOURCE=... -DOUTPUT=... -P CompressFile.cmake
# gzip -9 -n leaves the name and time stamp out of the header, so that two builds of the same
# sources give the same files. The output's folder is made first: no generator makes it for a
# command's output.
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
execute_process(COMMAND "${GZIP}" -9 -n -c "${SOURCE}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}")
  message(FATAL_ERROR "gzip could not compress ${SOURCE}: ${status}")
endif()
