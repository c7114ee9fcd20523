# Checks the folder layers of a source folder in script mode, as the configure does for the shell and the engine:
#   cmake -DDIR=<folder> [-DLAYERS_FILE=<file>] -P cmake/CheckFolderLayers.cmake
# LAYERS_FILE sets the QV_SHELL_ or the QV_ENGINE_ layer variables (see cmake/QvFolderLayers.cmake); it is
# <folder>/Layers.cmake unless given.
cmake_minimum_required(VERSION 3.25)
if(NOT DIR)
  message(FATAL_ERROR "Name the folder to check: -DDIR=<folder>")
endif()
if(NOT LAYERS_FILE)
  set(LAYERS_FILE ${DIR}/Layers.cmake)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/QvFolderLayers.cmake)
include(${LAYERS_FILE})
if(DEFINED QV_ENGINE_LAYERS)
  qv_check_engine_layers(DIR ${DIR})
else()
  qv_check_shell_layers(DIR ${DIR})
endif()
