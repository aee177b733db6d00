import { bootstrapEditorPage } from './root/bootstrap';
import { EditorRoot } from './root/EditorRoot';

bootstrapEditorPage(<EditorRoot />);
