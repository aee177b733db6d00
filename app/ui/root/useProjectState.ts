import { useCallback, useRef, useState, type MutableRefObject } from 'react';
import { adoptFirstVideoFormat } from '../../../editing/ui/model/firstVideoFormat';
import { createNewProject, normalizeProjectDocument, type ProjectDocument } from '../../../project/ui/model/document';

export type ProjectUpdate = ProjectDocument | ((latest: ProjectDocument) => ProjectDocument);

export interface ProjectState {
  readonly project: ProjectDocument;
  readonly projectRef: MutableRefObject<ProjectDocument>;
  readonly dirty: boolean;
  readonly dirtyRef: MutableRefObject<boolean>;
  readonly changeCountRef: MutableRefObject<number>;
  // The only way the document changes.
  readonly setProject: (update: ProjectUpdate) => void;
  readonly setDirty: (dirty: boolean) => void;
}

// The open project document with its dirty flag and change counter. Every change goes through the
// first-video format adoption and the document normaliser, marks the project dirty and counts.
export function useProjectState(initial: () => ProjectDocument = () => createNewProject()): ProjectState {
  const [project, setProjectState] = useState<ProjectDocument>(initial);
  const projectRef = useRef(project);
  const [dirty, setDirtyState] = useState(false);
  const dirtyRef = useRef(false);
  const changeCountRef = useRef(0);

  const setDirty = useCallback((value: boolean) => {
    dirtyRef.current = value;
    setDirtyState(value);
  }, []);

  const setProject = useCallback(
    (update: ProjectUpdate) => {
      const previous = projectRef.current;
      const proposed = typeof update === 'function' ? update(previous) : update;
      const next = normalizeProjectDocument(adoptFirstVideoFormat(previous, proposed));
      projectRef.current = next;
      setProjectState(next);
      changeCountRef.current += 1;
      setDirty(true);
    },
    [setDirty],
  );

  return { project, projectRef, dirty, dirtyRef, changeCountRef, setProject, setDirty };
}
