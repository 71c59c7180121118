# Imports a .glb file into an empty Blender scene and prints, per mesh object, its name and its
# numbers of polygons and edges: "mesh NAME POLYGONS EDGES".
# Usage: blender --background --factory-startup --python blender_import.py -- FILE.glb
import sys

import bpy

path = sys.argv[sys.argv.index("--") + 1]
for existing in list(bpy.data.objects):
    bpy.data.objects.remove(existing)
# The faces carry no normals, so the importer shades them flat whatever it is asked; asking for it
# also steps around the default ("NORMALS"), which fails in Debian 12's Blender 3.4 with Debian's
# NumPy 1.24 (it uses the removed alias numpy.bool).
bpy.ops.import_scene.gltf(filepath=path, import_shading="FLAT")
for item in sorted(bpy.context.scene.objects, key=lambda o: o.name):
    if item.type == "MESH":
        print("mesh", item.name, len(item.data.polygons), len(item.data.edges), flush=True)
