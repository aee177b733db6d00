import { UNTITLED_PROJECT_NAME } from '../../../project/ui/model/document';
import { APP_NAME, APP_VERSION } from '../../../pages/ground/app/appVersion';

// "柯維迅裁  v0.3.630  <project name>", with the untitled name for a blank one.
export function editorWindowTitle(projectName: string | null | undefined): string {
  const name = (projectName ?? '').trim() || UNTITLED_PROJECT_NAME;
  return `${APP_NAME}  v${APP_VERSION}  ${name}`;
}
