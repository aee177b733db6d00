import './root/startMark';
import { Profiler } from 'react';
import { tracePlaybackEvent } from '../../editing/ui/agent/diagnosticCommands';
import { recordPanelRender, setRenderTraceSink } from '../../preview/ui/probe/renderTiming';
import { bootstrapEditorPage } from './root/bootstrap';
import { EditorRoot } from './root/EditorRoot';

// Every module the entry imports has run (read by the start-up benchmark).
performance.mark('korvel-entry-start');

// The whole page's commits are timed as "app", beside each panel's; slow ones go to the playback trace.
setRenderTraceSink(tracePlaybackEvent);

bootstrapEditorPage(
  <Profiler id="app" onRender={recordPanelRender}>
    <EditorRoot />
  </Profiler>,
);
