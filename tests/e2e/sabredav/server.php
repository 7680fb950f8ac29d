<?php
// A CalDAV server from Debian's SabreDAV for the sync scenarios: calendars and users in one
// SQLite file ($VANTREL_SABREDAV_DB), and the PDO sign-in back end, which asks for Digest.
//   php -S 127.0.0.1:PORT server.php
require_once 'Sabre/autoload.php';

date_default_timezone_set('UTC');
$pdo = new \PDO('sqlite:' . getenv('VANTREL_SABREDAV_DB'));
$pdo->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);

$principals = new \Sabre\DAVACL\PrincipalBackend\PDO($pdo);
$calendars = new \Sabre\CalDAV\Backend\PDO($pdo);
$server = new \Sabre\DAV\Server(array(
    new \Sabre\CalDAV\Principal\Collection($principals),
    new \Sabre\CalDAV\CalendarRootNode($principals, $calendars),
));
$server->setBaseUri('/');
$server->addPlugin(new \Sabre\DAV\Auth\Plugin(new \Sabre\DAV\Auth\Backend\PDO($pdo), 'SabreDAV'));
$server->addPlugin(new \Sabre\DAVACL\Plugin());
$server->addPlugin(new \Sabre\CalDAV\Plugin());
$server->exec();
