# The shell's folders in layers, the lowest first (shell/README.md draws the picture). A folder includes only
# folders of its own layer or below, and the folders of one layer do not include one another in a circle;
# cmake/QvFolderLayers.cmake checks it at every configure.
set(QV_SHELL_LAYERS
  "services: Shared Unsup Tools Services FrameBase"
  "views: Views DocumentEditor BoxViews Scripts"
  "dialogs: Dialogs DataTypes Scanning ImportProfiles Languages"
  "work: Project Verification Explorer TemplateEditor"
  "top: Frame")

# Includes that still go up or close a circle, each a file and its line, while they are being mended: the check
# lets them pass and refuses an entry that no longer names one, so the list only shrinks. Empty: none is left.
set(QV_SHELL_UPWARD_INCLUDES
)
