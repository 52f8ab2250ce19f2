<?php
$data = json_decode(file_get_contents('php://input'), true);
header('Content-Type: application/json; charset=utf-8');
echo json_encode(['name' => $data['name'], 'count' => count($data['items']), 'sum' => array_sum($data['items'])]);
