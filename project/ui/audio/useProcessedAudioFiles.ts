// The processed sound the monitor plays: the timeline's jobs are run one after another on the render
// service, each distinct request once; a change of the requests starts the batch again (files
// already made are kept), the first failure stops it with its message, and retry starts it again.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { runAudioStudioJob } from './audioJobs.ts';
import { processedAudioGroups, type ProcessedAudioGroup } from './processedAudio.ts';

export interface ProcessedAudioFiles {
  /** Processed file by clip id. */
  readonly files: ReadonlyMap<string, string>;
  /** Jobs still to be made. */
  readonly pending: number;
  readonly error: string;
  readonly retry: () => void;
}

type ProcessJob = (group: ProcessedAudioGroup, signal: AbortSignal) => Promise<string>;

const processOnService: ProcessJob = async (group, signal) => {
  const result = await runAudioStudioJob('process', group.request, signal);
  if (typeof result.path !== 'string' || result.path === '') throw new Error('聲音服務暫時無法使用。');
  return result.path;
};

const NONE: ReadonlyMap<string, string> = new Map();

export function useProcessedAudioFiles(
  document: Parameters<typeof processedAudioGroups>[0] | undefined,
  enabled: boolean,
  process: ProcessJob = processOnService,
): ProcessedAudioFiles {
  const groups = useMemo(() => (enabled && document ? processedAudioGroups(document) : []), [enabled, document]);
  const signature = JSON.stringify(groups.map((group) => [group.key, group.clipIds]));
  // Files made so far, by request key: a restarted batch does not make them again.
  const made = useRef(new Map<string, string>());
  const [version, setVersion] = useState(0);
  const [error, setError] = useState('');
  const [attempt, setAttempt] = useState(0);
  const groupsRef = useRef(groups);
  groupsRef.current = groups;

  useEffect(() => {
    const controller = new AbortController();
    setError('');
    void (async () => {
      for (const group of groupsRef.current) {
        if (made.current.has(group.key)) continue;
        try {
          const path = await process(group, controller.signal);
          if (controller.signal.aborted) return;
          made.current.set(group.key, path);
          setVersion((value) => value + 1);
        } catch (failure) {
          if (!controller.signal.aborted) setError(failure instanceof Error ? failure.message : String(failure));
          return;
        }
      }
    })();
    return () => controller.abort();
  }, [signature, attempt, process]);

  const retry = useCallback(() => setAttempt((value) => value + 1), []);
  return useMemo(() => {
    if (groups.length === 0) return { files: NONE, pending: 0, error: '', retry };
    const files = new Map<string, string>();
    let pending = 0;
    for (const group of groups) {
      const path = made.current.get(group.key);
      if (path === undefined) pending += 1;
      else for (const clipId of group.clipIds) files.set(clipId, path);
    }
    return { files, pending, error, retry };
    // `version` counts the files made; the map itself is read through the ref.
  }, [groups, version, error, retry]);
}
