// The card studio page: Text Studio on the one card of the page's own small project, with header
// actions that hand the card to the outside panel showing the page. The panel talks to the page with
// window messages and listens through `window.uxpHost`; the page never renders the card itself.
import { useCallback, useEffect, useMemo, useRef, useState, type ReactElement } from 'react';
import type { Clip } from '../../../../../project/ui/model/clip.ts';
import type { ProjectDocument } from '../../../../../project/ui/model/document.ts';
import { projectTextPresets } from '../../../../../pages/ui/textPresets/projectTextPresets.ts';
import { useMyTextStylesSync } from '../../../../../pages/ui/textPresets/sync/useMyTextStylesSync.ts';
import type { TextPresetLibrary } from '../../../../../pages/ui/textPresets/textPresets.ts';
import { TextStudio } from '../../../textStudio/index.ts';
import { isFromHost, postToHost } from '../../hostChannel.ts';
import { findCard, setCardLength } from '../../model/premiereCard.ts';
import { receiveHostMessage } from '../../model/studioCommands.ts';
import { fitCardToTimeline, initialStudioState, openFreshCard, placeCard, readHostMessage, type PremiereStudioState, type StudioStep } from '../../model/studioPage.ts';
import { PremiereStudioActions } from './PremiereStudioActions.tsx';

// The page edits one card: no batch, no caption split preview on a timeline, no library manager,
// and nothing to leave for.
const nothing = () => undefined;

export function PremiereStudioPage(): ReactElement {
  const [state, setState] = useState<PremiereStudioState>(() => initialStudioState());
  // The newest state: host messages are applied one after another, each on top of the one before,
  // without waiting for a render in between.
  const current = useRef(state);
  const commit = useCallback((next: PremiereStudioState) => {
    current.current = next;
    setState(next);
  }, []);
  const apply = useCallback(
    (step: StudioStep) => {
      commit(step.state);
      for (const message of step.messages) postToHost(message);
    },
    [commit],
  );
  const setProject = useCallback(
    (update: (project: ProjectDocument) => ProjectDocument) => commit({ ...current.current, project: update(current.current.project) }),
    [commit],
  );

  const readySent = useRef(false);
  useEffect(() => {
    const receive = (event: MessageEvent) => {
      if (!isFromHost(event)) return;
      const message = readHostMessage(event.data);
      if (!message) return;
      const step = receiveHostMessage(current.current, message);
      if (step) apply(step);
    };
    window.addEventListener('message', receive);
    if (!readySent.current) {
      readySent.current = true;
      postToHost({ type: 'ready' });
    }
    return () => window.removeEventListener('message', receive);
  }, [apply]);

  // The user's own styles stay the same as in the editor's.
  useMyTextStylesSync(state.project, setProject);

  const { project, clipId, studioKey } = state;
  const card = findCard(project, clipId);
  const library = useMemo(() => projectTextPresets(project), [project.softwareSettings.textPresets]);
  // Decided each time the studio starts over on a card: a narrow panel starts with the structure closed.
  const leftOpen = useMemo(() => window.innerWidth >= 1100, [studioKey]);
  const selected = useMemo(() => [clipId], [clipId]);

  const updateClip = useCallback((clip: Clip) => setProject((now) => ({ ...now, clips: now.clips.map((entry) => (entry.id === clip.id ? clip : entry)) })), [setProject]);
  const updateClips = useCallback(
    (clips: readonly Clip[]) => {
      const mine = clips.find((clip) => clip.id === current.current.clipId);
      if (mine) updateClip(mine);
    },
    [updateClip],
  );
  const changeLibrary = useCallback(
    (next: TextPresetLibrary) => setProject((now) => ({ ...now, softwareSettings: { ...now.softwareSettings, textPresets: next } })),
    [setProject],
  );
  const setLength = useCallback((frames: number) => setProject((now) => setCardLength(now, current.current.clipId, frames)), [setProject]);
  const place = useCallback(() => apply(placeCard(current.current)), [apply]);
  const fit = useCallback(() => apply(fitCardToTimeline(current.current)), [apply]);
  const newCard = useCallback(() => apply(openFreshCard(current.current)), [apply]);

  if (!card) {
    return (
      <main className="standalone-studio-waiting">
        <h1>柯維字卡工作室</h1>
        <p>找不到字卡</p>
      </main>
    );
  }
  return (
    <TextStudio
      key={studioKey}
      project={project}
      clip={card}
      library={library}
      playheadFrame={card.timelineStartFrame}
      embedded={false}
      selectedTextClipIds={selected}
      doneLabel=""
      defaultLeftOpen={leftOpen}
      headerExtra={<PremiereStudioActions state={state} card={card} onLength={setLength} onFit={fit} onNewCard={newCard} onPlace={place} />}
      onClose={nothing}
      onLibraryChange={changeLibrary}
      onUpdateClip={updateClip}
      onUpdateClips={updateClips}
      onUpdateSelectedClipTextProperties={nothing}
      onPlayheadSync={nothing}
      onOpenLibraryManager={nothing}
      onPreviewCaptionBeatSplit={nothing}
    />
  );
}
