// Character styling and character chunks in Text Studio: the per-character editor of the font panel,
// and the chunk tool and scope badge the stage mounts over its scene.
export { CharacterEditor } from './components/CharacterEditor/CharacterEditor.tsx';
export { ChunkTool, type ChunkToolProps } from './components/ChunkTool/ChunkTool.tsx';
export { ChunkScopeBadge, type ChunkScopeBadgeProps } from './components/ChunkScopeBadge/ChunkScopeBadge.tsx';
export { ChunkMotionEditor, type ChunkMotionEditorProps } from './components/ChunkMotionEditor/ChunkMotionEditor.tsx';
