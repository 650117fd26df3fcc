// Registration of the skinned control classes with the layout reader lives beside each class;
// this unit only keeps the library non-empty while the folder fills.
namespace orvalin_skin_controls {
int LibraryAnchor = 0;
}
