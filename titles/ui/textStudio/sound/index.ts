// Text Studio's sound panel and the text sound player the editor's playback uses.
export { TextSoundPanel, type TextSoundPanelProps } from './components/TextSoundPanel/TextSoundPanel.tsx';
export { projectTextSoundHits, type TextSoundHit } from './model/textSoundHitsPlayback.ts';
export { playTextSoundFile, previewTextSound, textSoundPath, type TextSoundPlayerOptions } from './model/textSoundPlayer.ts';
export { playTextSoundHit, useTextSoundPreview } from './hooks/useTextSoundPreview.ts';
export { SOUND_ROOM_PANELS } from './soundRooms.tsx';
