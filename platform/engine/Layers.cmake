# The engine's folders in layers, the lowest first (README.md draws the picture). A folder includes only folders of
# its own layer or below, and the folders of one layer do not include one another in a circle; every folder is on the
# include path and a header is included by its name; cmake/QvFolderLayers.cmake checks it at every configure.
set(QV_ENGINE_LAYERS
  "base: base"
  "interfaces: interfaces"
  "fields: fields"
  "stores: stores"
  "services: server scripting"
  "model: model"
  "tasks: tasks")

# Sources that still lie beside the folders: the reading of image and PDF files for import, which is to move below the
# engine. The check refuses an entry that names no such source, so the list only shrinks.
set(QV_ENGINE_LOOSE_FILES
  ImageImport.cpp ImageImport.h PagePreview.cpp PagePreview.h PdfImport.cpp PdfImport.h PdfReaderProcess.cpp
  PdfReaderProcess.h)
