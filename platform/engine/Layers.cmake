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

# Sources that may lie beside the folders while they move: none. The check refuses an entry that names no such source,
# so the list only shrinks.
set(QV_ENGINE_LOOSE_FILES)
